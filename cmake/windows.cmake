# What the Windows build adds: the Windows headers' settings on our code, the
# system libraries each floor calls, the static forms of the dependencies, and
# the asset embedder built for the machine that builds.
add_compile_definitions(_WIN32_WINNT=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                        SODIUM_STATIC)
# MinGW-w64 ships headers under some POSIX names (unistd.h and the like): these
# stand first on the include path and refuse them, so a posix idea above the
# platform layer fails this build (only src/platform/posix/ may use them, and
# it is not compiled here).
add_compile_options(-I${CMAKE_SOURCE_DIR}/cmake/windows_syntax/refused)

# ICU's common library and its stub data (case mapping needs no data file).
add_library(morvane_icu INTERFACE)
target_link_libraries(morvane_icu INTERFACE ${MORVANE_WIN32_DEPS}/lib/libicuuc.a ${MORVANE_WIN32_DEPS}/lib/libicudt.a)
target_compile_definitions(morvane_icu INTERFACE U_STATIC_IMPLEMENTATION)
target_include_directories(morvane_icu SYSTEM INTERFACE ${MORVANE_WIN32_DEPS}/include)
set(MORVANE_ICU_LIBS morvane_icu)

# Registry and tokens (advapi32), command line and known folders (shell32,
# ole32, uuid), WaitOnAddress (synchronization), sockets (ws2_32), the print
# spooler and printer device contexts (winspool, gdi32), HTTPS (winhttp) and
# certificate chains (crypt32).
set(MORVANE_PLATFORM_SYSTEM_LIBS advapi32 shell32 ole32 uuid synchronization ws2_32 user32 bcrypt
    winspool gdi32 winhttp crypt32)
