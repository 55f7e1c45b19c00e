# Third-party libraries, each found once here and linked only by the one
# component that wraps it (see the component's CMakeLists.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(VORB_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(VORB_UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(VORB_UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(VORB_CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(VORB_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(VORB_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(VORB_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(VORB_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(VORB_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
find_package(Boost 1.74 REQUIRED COMPONENTS regex)
