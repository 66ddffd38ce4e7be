# The manual pages pairvex-cli(1) and pairvex(1), made by help2man from the built programs'
# own --help and --version, so they follow the options as these change; the sections help
# does not give (exit status, files, see also) come from res/linux/man/*.h2m. pairvex-cli's
# help is read through res/linux/man/cli-help.sh, which adds the help of every subcommand
# the program lists. Installed gzipped in share/man/man1.
# The sanitizer builds are for tests only: no pages.
if(PAIRVEX_SANITIZE)
    return()
endif()
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
    message(WARNING "help2man was not found (Debian: help2man): no manual pages")
    return()
endif()
include(GNUInstallDirs)

set(man_src ${PROJECT_SOURCE_DIR}/res/linux/man)
set(man_out ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_out})
# The page's date is the package's latest change, so a build gives the same page any day.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^.*>  " "" changelog_date "${trailer}")
execute_process(COMMAND date -d "${changelog_date}" +%s OUTPUT_VARIABLE man_epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# pairvex_man_page(NAME TARGET COMMAND...): NAME.1.gz from help2man run on COMMAND.
function(pairvex_man_page name target)
    # help2man runs its program through the shell: the command is one word of its own.
    string(JOIN " " command ${ARGN})
    add_custom_command(
        OUTPUT ${man_out}/${name}.1.gz
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${man_epoch}
                ${HELP2MAN} --no-info --no-discard-stderr --include ${man_src}/${name}.h2m
                --output ${man_out}/${name}.1 "${command}"
        COMMAND gzip -9nf ${man_out}/${name}.1
        DEPENDS ${target} ${man_src}/${name}.h2m ${man_src}/cli-help.sh
                ${PROJECT_SOURCE_DIR}/packaging/changelog
        COMMENT "Manual page ${name}(1)"
        VERBATIM)
    add_custom_target(${name}_man ALL DEPENDS ${man_out}/${name}.1.gz)
    install(FILES ${man_out}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

pairvex_man_page(pairvex-cli pairvex-cli bash ${man_src}/cli-help.sh $<TARGET_FILE:pairvex-cli>)
if(TARGET pairvex)
    pairvex_man_page(pairvex pairvex $<TARGET_FILE:pairvex>)
endif()
