#include "utils/panic.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "utils/log.h"
#include "utils/logging_setup.h"
#include "utils/thread_name.h"

namespace velmoran {

namespace {

std::atomic<bool> g_hook_installed{false};
std::atomic<bool> g_dying{false};

// "binary(mangled+0x1f) [0x...]" -> "binary(demangled+0x1f) [0x...]"
std::string demangle_frame(const char* frame) {
  std::string text(frame);
  const auto open = text.find('(');
  const auto plus = text.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return text;
  const std::string mangled = text.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                  std::free);
  if (status != 0 || !readable) return text;
  return text.substr(0, open + 1) + readable.get() + text.substr(plus);
}

// The server's own functions, named from the executable's symbol table. The
// executable exports no symbols (a dynamic symbol table of every function
// would be mapped into each server's memory for the sake of this report), so
// the dynamic linker cannot name them; the symbol table, which stays in the
// file unless it is stripped, can.
class OwnSymbols {
 public:
  OwnSymbols() {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&demangle_frame), &self) == 0) return;
    base_ = reinterpret_cast<std::uintptr_t>(self.dli_fbase);
    fd_ = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    Elf64_Ehdr header{};
    if (!read_at(&header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
      return;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!read_at(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff)) return;
    for (const Elf64_Shdr& section : sections) {
      if (section.sh_type != SHT_SYMTAB || section.sh_link >= sections.size()) continue;
      // A report written when memory has run out names addresses only.
      try {
        symbols_.resize(section.sh_size / sizeof(Elf64_Sym));
      } catch (const std::bad_alloc&) {
        return;
      }
      if (!read_at(symbols_.data(), symbols_.size() * sizeof(Elf64_Sym), section.sh_offset)) symbols_.clear();
      names_offset_ = sections[section.sh_link].sh_offset;
      names_size_ = sections[section.sh_link].sh_size;
      break;
    }
  }
  ~OwnSymbols() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnSymbols(const OwnSymbols&) = delete;
  OwnSymbols& operator=(const OwnSymbols&) = delete;

  std::uintptr_t base() const { return base_; }

  // The function holding `address` of the executable and the address's
  // distance from its start; an empty name when none does.
  std::pair<std::string, std::uintptr_t> find(std::uintptr_t address) const {
    const std::uintptr_t offset = address - base_;
    for (const Elf64_Sym& symbol : symbols_) {
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF) continue;
      if (offset < symbol.st_value || offset - symbol.st_value >= std::max<std::uint64_t>(symbol.st_size, 1)) continue;
      if (symbol.st_name >= names_size_) break;
      char name[1024];
      const std::size_t most = std::min<std::uint64_t>(sizeof name - 1, names_size_ - symbol.st_name);
      const auto got = ::pread(fd_, name, most, static_cast<off_t>(names_offset_ + symbol.st_name));
      if (got <= 0) break;
      name[got] = '\0';
      return {std::string(name), offset - symbol.st_value};
    }
    return {};
  }

 private:
  bool read_at(void* out, std::size_t size, std::uint64_t offset) const {
    return ::pread(fd_, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }

  int fd_ = -1;
  std::uintptr_t base_ = 0;
  std::vector<Elf64_Sym> symbols_;
  std::uint64_t names_offset_ = 0;
  std::uint64_t names_size_ = 0;
};

// "binary(mangled+0x1f) [0x...]" as backtrace_symbols writes it, also for the
// executable's own functions.
std::string frame_text(void* frame, const char* described, const OwnSymbols& own) {
  Dl_info info{};
  if (::dladdr(frame, &info) != 0 && info.dli_sname == nullptr &&
      reinterpret_cast<std::uintptr_t>(info.dli_fbase) == own.base()) {
    const auto [name, distance] = own.find(reinterpret_cast<std::uintptr_t>(frame));
    if (!name.empty()) {
      char tail[64];
      std::snprintf(tail, sizeof tail, "+0x%zx) [%p]", static_cast<std::size_t>(distance), frame);
      return std::string(info.dli_fname != nullptr ? info.dli_fname : "") + "(" + name + tail;
    }
  }
  if (described != nullptr) return described;
  char address[32];
  std::snprintf(address, sizeof address, "%p", frame);
  return address;
}

std::string backtrace_text(int skip) {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  std::string out = "stack backtrace:";
  char** symbols = ::backtrace_symbols(frames, count);
  const OwnSymbols own;
  for (int i = skip; i < count; ++i) {
    out += "\n  ";
    out += std::to_string(i - skip);
    out += ": ";
    out += demangle_frame(frame_text(frames[i], symbols != nullptr ? symbols[i] : nullptr, own).c_str());
  }
  std::free(symbols);
  return out;
}

void write_report(std::string_view message, std::string_view file, unsigned line, int skip_frames) {
  const std::string headline = panic_headline(message, file, line);
  if (g_hook_installed.load() && log::installed()) {
    log::write(kPanicLogTarget, log::Level::error, headline + "\n" + backtrace_text(skip_frames + 1));
    log::flush();
  } else {
    std::fprintf(stderr, "%s\n", headline.c_str());
    std::fflush(stderr);
  }
}

[[noreturn]] void die() {
  std::fflush(nullptr);
  // Other threads may still be running; skip static destructors.
  std::_Exit(kPanicExitStatus);
}

void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      message = "uncaught exception of an unknown type";
    }
  }
  if (!g_dying.exchange(true)) write_report(message, "<unknown>", 0, 1);
  die();
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "signal";
  }
}

// The process is lost at this point; writing through the logger is not
// async-signal-safe, but it is the one chance to get the report into the log.
// A second fault on the way falls to the default action (SA_RESETHAND).
void on_fatal_signal(int sig) {
  if (!g_dying.exchange(true)) {
    std::string message = std::string("fatal signal ") + signal_name(sig) + " (" + strsignal(sig) + ")";
    write_report(message, "<signal>", 0, 2);
  }
  die();
}

// Room for the report: formatting, the backtrace and the log write.
constexpr std::size_t kSignalStackSize = 128 * 1024;

}  // namespace

ThreadSignalStack::ThreadSignalStack() {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = page + std::max<std::size_t>(kSignalStackSize, MINSIGSTKSZ);
  // Pages are only backed once touched, so an unused stack costs address space only.
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;  // the thread runs without; an overflow there is not reported
  // A handler that overruns the stack faults on the guard page instead of writing past it.
  ::mprotect(memory, page, PROT_NONE);
  stack_t ss{};
  ss.ss_sp = static_cast<char*>(memory) + page;
  ss.ss_size = size - page;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(memory, size);
    return;
  }
  memory_ = memory;
  size_ = size;
}

ThreadSignalStack::~ThreadSignalStack() {
  if (memory_ == nullptr) return;
  // Switched off only if it is still this thread's signal stack.
  stack_t current{};
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == static_cast<char*>(memory_) + page) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  }
  ::munmap(memory_, size_);
}

std::string panic_headline(std::string_view message, std::string_view file, unsigned line) {
  // Source paths are shown from the repository's top folders on.
  for (std::string_view top : {"/src/", "/libs/", "/tests/"}) {
    if (const auto at = file.rfind(top); at != std::string_view::npos) {
      file.remove_prefix(at + 1);
      break;
    }
  }
  std::string out = "thread '";
  out += current_thread_name();
  out += "' panicked at '";
  out += message;
  out += "': ";
  out += file;
  out += ":";
  out += std::to_string(line);
  return out;
}

void install_panic_hook() {
  (void)current_thread_name();
  // The installing thread (main) keeps its signal stack until the process ends.
  static const ThreadSignalStack installing_thread_stack;
  std::set_terminate(on_terminate);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &action, nullptr);
  g_hook_installed.store(true);
}

bool panic_hook_installed() { return g_hook_installed.load(); }

void report_panic(std::string_view message, std::source_location where) {
  write_report(message, where.file_name(), where.line(), 1);
}

void panic(std::string_view message, std::source_location where) {
  if (g_dying.exchange(true)) {
    // Another thread is already reporting and will end the process.
    for (;;) pause();
  }
  write_report(message, where.file_name(), where.line(), 1);
  die();
}

}  // namespace velmoran
