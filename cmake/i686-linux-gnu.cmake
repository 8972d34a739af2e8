# 32-bit x86 Linux with the host's multilib g++ (g++-multilib) and Debian's i386
# multiarch libraries (scripts/setup.sh installs both):
#   cmake -S . -B build-x86 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
#
# SSE2 is the baseline: with -mfpmath=sse every float and double operation runs in the
# SSE registers at its own width, as on x86-64, so the x87 unit's 80-bit intermediates
# never change a rounding and the render matches the 64-bit build's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# _FILE_OFFSET_BITS=64: file sizes and offsets keep 64 bits, as on x86-64; with the 32-bit
# default a file past 2 GiB cannot even be opened or measured (EOVERFLOW), so the bounds
# the loaders check would never see its size. time_t stays 32 bits: the i386 libraries
# linked here (libzip's zip_stat among them) were built that way.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries, CMake packages and pkg-config files come from the i386 tree only; the
# x86-64 copies beside them would link into nothing.
set(CMAKE_SYSTEM_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
