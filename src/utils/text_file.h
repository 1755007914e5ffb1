#pragma once
// Reading a whole text file: its bytes, which must be UTF-8, or the error an
// operator reads in a log line ("No such file or directory (os error 2)",
// "stream did not contain valid UTF-8").
#include <filesystem>
#include <string>
#include <string_view>

#include "utils/expected.h"

namespace velmoran {

// The operating system's text for an error number, as file errors read:
// "<strerror text> (os error <number>)".
std::string os_error_text(int error);

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool is_well_formed_utf8(std::string_view text);

Expected<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace velmoran
