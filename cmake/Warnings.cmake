# Every target of ours compiles with the same warnings; CI turns them into errors.
function(pairvex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wcast-align -Wunused -Woverloaded-virtual)
    if(PAIRVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
