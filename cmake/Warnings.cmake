# Every target of ours compiles with the same warnings; CI turns them into errors.
function(pairvex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wcast-align -Wunused -Woverloaded-virtual)
    if(WIN32)
        # Window data, message parameters and handles carry pointers: on 64-bit Windows a
        # long is 32 bits, so a value narrowed on the way to one is a pointer cut in half.
        target_compile_options(${target} PRIVATE -Wconversion -Wno-sign-conversion
                                                 -Wint-to-pointer-cast -Wcast-function-type)
    endif()
    if(PAIRVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
