# Every third-party library comes from Debian's packages (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(box2d REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system thread)
find_package(Protobuf REQUIRED)
# Word boundaries for the word filter (src/wordsieve).
find_package(ICU REQUIRED COMPONENTS uc)

pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(MAXMINDDB REQUIRED IMPORTED_TARGET libmaxminddb)
pkg_check_modules(NGHTTP2 REQUIRED IMPORTED_TARGET libnghttp2)

# The server's general allocator. A tick allocates and frees tens of thousands
# of small records (decoded frames, queued messages and their byte fields);
# measured on the network benchmark, mimalloc halves a tick's network work
# against glibc's allocator. Left out of sanitizer and fuzz builds, whose
# allocator must stay the sanitizer's.
string(FIND "${CMAKE_CXX_FLAGS}" "-fsanitize" velmoran_sanitized_build)
set(VELMORAN_ALLOCATOR_LIBS)
if(velmoran_sanitized_build EQUAL -1 AND NOT VELMORAN_FUZZ)
  find_package(mimalloc REQUIRED)
  # Linked even though nothing calls it by name: it replaces malloc and free.
  set(VELMORAN_ALLOCATOR_LIBS -Wl,--push-state,--no-as-needed mimalloc -Wl,--pop-state)
endif()

if(NOT VELMORAN_FUZZ)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()
