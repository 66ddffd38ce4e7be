# Debian's hardening of the Linux programs, the flags dpkg-buildflags gives with
# hardening=+all: stack protector, format checks, fortified functions, read-only
# relocations bound at start, position-independent executables. The Windows builds and the
# sanitizer builds (which bring checks of their own) go without.
option(PAIRVEX_HARDENING "Build the Linux programs with Debian's hardening flags" ON)
if(PAIRVEX_HARDENING AND NOT WIN32 AND NOT PAIRVEX_SANITIZE)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security -Wdate-time)
    # Fortified functions need the optimiser; a Debug build would only warn that they are off.
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
