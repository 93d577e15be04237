# Sourced by the release scripts: the programs a release ships, and how to read
# a program's file version back from its version resource.

shipped_programs=(TarnVoskService.exe updater.exe)

# file_version PROGRAM: the FileVersion string of its version resource.
file_version() {
    x86_64-w64-mingw32-windres -O rc -i "$1" 2>/dev/null |
        sed -n 's/^ *VALUE "FileVersion", "\(.*\)"$/\1/p' | head -1
}
