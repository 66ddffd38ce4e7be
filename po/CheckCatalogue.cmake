# Run as a test: the messages marked in app/cli now, against po/pairvex-cli.pot (which must
# hold them, no more, no less: `cmake --build . --target pot` makes it again) and against
# every LANG.po (which must translate each one).
#   cmake -DSOURCE=<project source> -DOUT=<scratch folder> "-DARGS=<xgettext args>"
#         "-DSOURCES=<app/cli sources>" "-DLANGUAGES=fr" -P CheckCatalogue.cmake
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGCMP msgcmp REQUIRED)
file(MAKE_DIRECTORY ${OUT})
set(current ${OUT}/current.pot)
execute_process(COMMAND ${XGETTEXT} ${ARGS} --output=${current} ${SOURCES}
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "xgettext failed")
endif()
set(template ${SOURCE}/po/pairvex-cli.pot)
foreach(pair "${template};${current}" "${current};${template}")
    list(GET pair 0 def)
    list(GET pair 1 ref)
    execute_process(COMMAND ${MSGCMP} --use-untranslated ${def} ${ref} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "po/pairvex-cli.pot is not the template of the messages in app/cli: "
                            "build the target `pot` and translate what is new")
    endif()
endforeach()
foreach(language ${LANGUAGES})
    execute_process(COMMAND ${MSGCMP} ${SOURCE}/po/${language}.po ${current}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "po/${language}.po leaves messages of app/cli untranslated")
    endif()
endforeach()
