# The flags every platform builds with.
# The ball's path must be the same on every machine: no fused multiply-add,
# no reassociation, each operation rounded to double.
add_compile_options(-Wall -Wextra -ffp-contract=off)
if(KELVORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
