# Warnings are errors in spirit: the tree builds with none under -Wall -Wextra.
add_compile_options(-Wall -Wextra)

if(VORB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
