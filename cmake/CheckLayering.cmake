# cmake -DROOT=<tree> -P CheckLayering.cmake
#
# Fails when a source of the libraries includes a header that lies up the
# layers or across the utilities' folders against their order. A file may
# include its own folder, anything lower, and the exported surface
# (qltsignin/...); tests/, bench/ and fuzz/ sit above everything and are not
# checked. The host includes only itself and the exported surface, and the
# exported surface (include/) only itself.
#
# Outside platform/ (and the host) no source includes the headers of folder streams, tree
# walks, descriptors or mappings (<dirent.h>, <fts.h>, <fcntl.h>,
# <sys/mman.h>): the file system is reached through platform/files. The one
# exception is a utility that is itself such a wrapper and says so in its
# header comment (listed in os_wrappers).
#
# Settings are read through their declarations (platform/settings/
# SettingNames.h): a library source that names one by a text of its own
# fails as well.
#
# Layers, lowest first: platform, utils, prefstore, applet.
# Folders of utils/, lowest first:
#   locks    semaphore sets and the locks over them (platform only)
#   logging  the loggers, their targets and the utilities' log chain (over locks)
#   strings  texts, regular expressions, gzip (over logging)
#   native   the wrapper over platform/ that the applet calls
#   xml      documents and XPath
#   files    file utilities (images, property lists)
#   http     the HTTP client

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayering.cmake")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(layers platform utils prefstore applet)
set(utils_folders locks logging strings native xml files http)
set(os_headers dirent.h fts.h fcntl.h sys/mman.h)
set(os_wrappers utils/logging/LogFileStream.cpp)

# Rank of a project path ("utils/xml/XMLParser.h"), or -1 for a name outside
# the layers. Ranks keep the layer in the hundreds and the folder below it.
function(layer_rank path out)
  string(REGEX MATCH "^([A-Za-z_]+)/([A-Za-z_]+)/" ignored "${path}")
  set(top "${CMAKE_MATCH_1}")
  set(sub "${CMAKE_MATCH_2}")
  if(top STREQUAL "")
    string(REGEX MATCH "^([A-Za-z_]+)/" ignored "${path}")
    set(top "${CMAKE_MATCH_1}")
  endif()
  list(FIND layers "${top}" layer)
  if(layer EQUAL -1)
    set(${out} -1 PARENT_SCOPE)
    return()
  endif()
  math(EXPR rank "${layer} * 100")
  if(top STREQUAL "utils" AND NOT sub STREQUAL "")
    list(FIND utils_folders "${sub}" folder)
    if(folder EQUAL -1)
      # A utils folder without a place in the order: refuse it by name.
      set(${out} -2 PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + ${folder}")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

set(failures "")
set(checked 0)
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
     "${ROOT}/platform/*" "${ROOT}/utils/*" "${ROOT}/prefstore/*" "${ROOT}/applet/*" "${ROOT}/host/*"
     "${ROOT}/include/*")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(c|cc|cpp|h|hpp)$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  get_filename_component(source_dir "${source}" DIRECTORY)
  layer_rank("${source}" own)
  if(own EQUAL -2)
    string(APPEND failures "${source}: its utils folder has no place in the layering order\n")
    continue()
  endif()
  if(NOT source MATCHES "^(host|platform/settings)/")
    file(STRINGS "${ROOT}/${source}" raw_settings REGEX "(SettingOr|GetSetting|SetSetting|ResetSetting)\\([ \t]*\"")
    if(raw_settings)
      string(APPEND failures "${source}: reads a setting by a name of its own, not its declaration\n")
    endif()
  endif()
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "include[ \t]*[\"<]([^\">]+)[\">]" ignored "${line}")
    set(name "${CMAKE_MATCH_1}")
    # A name relative to the including file is resolved first.
    if(EXISTS "${ROOT}/${source_dir}/${name}" AND NOT name MATCHES "^(platform|utils|prefstore|applet|host|tests|qltsignin)/")
      get_filename_component(resolved "${ROOT}/${source_dir}/${name}" ABSOLUTE)
      file(RELATIVE_PATH name "${ROOT}" "${resolved}")
    endif()
    if(name MATCHES "^qltsignin/")
      continue()
    endif()
    if(line MATCHES "<" AND NOT source MATCHES "^(platform|host)/")
      list(FIND os_headers "${name}" os_header)
      list(FIND os_wrappers "${source}" wrapper)
      if(NOT os_header EQUAL -1 AND wrapper EQUAL -1)
        string(APPEND failures "${source}: includes <${name}>, but the file system is reached through platform/files\n")
      endif()
      continue()
    endif()
    if(source MATCHES "^include/")
      if(name MATCHES "^(platform|utils|prefstore|applet|host|tests|bench|fuzz)/")
        string(APPEND failures "${source}: the exported surface includes ${name}\n")
      endif()
      continue()
    endif()
    if(source MATCHES "^host/")
      if(name MATCHES "^(platform|utils|prefstore|applet|tests|bench|fuzz)/")
        string(APPEND failures "${source}: the host includes ${name}; it sees only the exported surface\n")
      endif()
      continue()
    endif()
    if(name MATCHES "^(tests|bench|fuzz|host)/")
      string(APPEND failures "${source}: includes ${name}, which lies outside the libraries\n")
      continue()
    endif()
    layer_rank("${name}" target)
    if(target EQUAL -2)
      string(APPEND failures "${source}: includes ${name}, whose utils folder has no place in the layering order\n")
    elseif(target GREATER own)
      string(APPEND failures "${source}: includes ${name}, which lies above it\n")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources found below ${ROOT}")
endif()
if(NOT failures STREQUAL "")
  # Printed unwrapped, one line per include, before the failure.
  message(NOTICE "against the layering:\n${failures}")
  message(FATAL_ERROR "the layering does not hold")
endif()
message(STATUS "layering holds in ${checked} files")
