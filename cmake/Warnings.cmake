# Warnings are errors in spirit: the tree builds with none under -Wall -Wextra.
add_compile_options(-Wall -Wextra)

if(VORB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VORB_TSAN)
  if(VORB_SANITIZE)
    message(FATAL_ERROR "VORB_TSAN and VORB_SANITIZE are separate builds")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
