#include "core/rhai/engine.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/rhai/engine_impl.h"

namespace velmoran::rhai {

using detail::Failure;

std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Parsing: return "ErrorParsing";
    case ErrorKind::ModuleNotFound: return "ErrorModuleNotFound";
    case ErrorKind::FunctionNotFound: return "ErrorFunctionNotFound";
    case ErrorKind::VariableNotFound: return "ErrorVariableNotFound";
    case ErrorKind::PropertyNotFound: return "ErrorPropertyNotFound";
    case ErrorKind::MismatchDataType: return "ErrorMismatchDataType";
    case ErrorKind::Arithmetic: return "ErrorArithmetic";
    case ErrorKind::ArrayBounds: return "ErrorArrayBounds";
    case ErrorKind::StringBounds: return "ErrorStringBounds";
    case ErrorKind::AssignmentToConstant: return "ErrorAssignmentToConstant";
    case ErrorKind::TooManyOperations: return "ErrorTooManyOperations";
    case ErrorKind::StackOverflow: return "ErrorStackOverflow";
    case ErrorKind::DataTooLarge: return "ErrorDataTooLarge";
    case ErrorKind::Runtime: return "ErrorRuntime";
  }
  return "Error";
}

std::string Error::text() const {
  std::string out = message;
  if (line) out += " (line " + std::to_string(line) + ", position " + std::to_string(column) + ")";
  return out;
}

void NativeCall::fail(std::string message) const {
  Value thrown(message);
  throw detail::Failure{Error{ErrorKind::Runtime, std::move(message), 0, 0, std::move(thrown)}};
}

// ---- Scope ----

void Scope::push(std::string name, Value value, bool constant) {
  make_valid_utf8(value);
  entries_.push_back({std::move(name), std::move(value), constant});
}
Value* Scope::find(std::string_view name) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->name == name) return &it->value;
  return nullptr;
}
const Value* Scope::find(std::string_view name) const { return const_cast<Scope*>(this)->find(name); }
bool Scope::is_constant(std::string_view name) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->name == name) return it->constant;
  return false;
}
void Scope::set(std::string_view name, Value value) {
  make_valid_utf8(value);
  assign(name, std::move(value));
}
void Scope::assign(std::string_view name, Value value) {
  if (Value* v = find(name)) *v = std::move(value);
  else entries_.push_back({std::string(name), std::move(value), false});
}
void Scope::keep_newest() {
  std::vector<Entry> kept;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    bool seen = false;
    for (auto& k : kept) seen |= k.name == it->name;
    if (!seen) kept.push_back(std::move(*it));
  }
  entries_.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

// ---- Script ----

std::vector<std::string> Script::function_names() const {
  std::vector<std::string> out;
  for (auto& [name, fn] : impl_->program->by_name)
    if (!fn->is_closure && (out.empty() || out.back() != name)) out.push_back(name);
  return out;
}
bool Script::has_function(std::string_view name) const {
  auto it = impl_->program->by_name.find(name);
  return it != impl_->program->by_name.end() && !it->second->is_closure;
}

// ---- sizes ----

namespace {
struct Sizes {
  std::size_t elements = 0, text = 0, visited = 0;
};
void measure(const Engine::Impl& E, const Value& v, std::uint32_t depth, Sizes& s) {
  const Limits& L = E.limits;
  if (L.max_nesting && depth > L.max_nesting)
    detail::fail(ErrorKind::DataTooLarge, "Value nested more than " + std::to_string(L.max_nesting) + " levels deep");
  ++s.visited;
  switch (v.kind()) {
    case Kind::String: s.text += v.as_string().size(); break;
    case Kind::Blob: s.text += v.as_blob().size(); break;
    case Kind::Array:
      s.elements += v.as_array().size();
      if (L.max_elements && s.elements > L.max_elements) break;
      for (const Value& x : v.as_array())
        if (x.is_heap()) measure(E, x, depth + 1, s);
      break;
    case Kind::Map:
      s.elements += v.as_map().size();
      if (L.max_elements && s.elements > L.max_elements) break;
      for (const auto& [k, x] : v.as_map())
        if (x.is_heap()) measure(E, x, depth + 1, s);
      break;
    case Kind::FnPtr:  // curried arguments are contents like elements; captured variables are not
      for (const Value& x : v.fn_curried()) {
        if (x.kind() == Kind::Ref) continue;
        ++s.elements;
        if (L.max_elements && s.elements > L.max_elements) break;
        if (x.is_heap()) measure(E, x, depth + 1, s);
      }
      break;
    default: break;
  }
  if (L.max_elements && s.elements > L.max_elements)
    detail::fail(ErrorKind::DataTooLarge, "Value holds more than " + std::to_string(L.max_elements) + " elements");
  if (L.max_text_bytes && s.text > L.max_text_bytes)
    detail::fail(ErrorKind::DataTooLarge, "Value holds more than " + std::to_string(L.max_text_bytes) + " bytes of text");
}
}  // namespace

std::size_t Engine::Impl::check_size(const Value& v) const {
  if (!size_limited()) return 0;
  Sizes s;
  measure(*this, v, 1, s);
  return s.elements + s.visited;
}

void Engine::Impl::check_length(const Value& v) const {
  if (v.is_string() && limits.max_text_bytes && v.as_string().size() > limits.max_text_bytes)
    detail::fail(ErrorKind::DataTooLarge, "String holds more than " + std::to_string(limits.max_text_bytes) + " bytes");
  std::size_t n = v.is_array() ? v.as_array().size() : v.is_map() ? v.as_map().size() : 0;
  if (limits.max_elements && n > limits.max_elements)
    detail::fail(ErrorKind::DataTooLarge, "Value holds more than " + std::to_string(limits.max_elements) + " elements");
}

// ---- modules ----

std::shared_ptr<const detail::Module> Engine::Impl::load_module(const std::string& path, std::uint32_t line,
                                                               std::uint32_t column) {
  auto not_found = [&](const std::string& why) -> Failure {
    return Failure{Error{ErrorKind::ModuleNotFound, "Module '" + path + "': " + why, line, column, {}}};
  };
  if (auto it = modules.find(path); it != modules.end()) return it->second;
  // A module that failed stays failed until the modules are forgotten.
  if (auto it = failed_modules.find(path); it != failed_modules.end())
    throw Failure{Error{ErrorKind::ModuleNotFound, it->second, line, column, {}}};
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/')
    throw not_found("not a module name");
  if (loading.count(path)) throw not_found("imports itself");
  std::filesystem::path file = module_folder / (path + ".rhai");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw not_found("no file " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  loading.insert(path);
  struct Unmark {
    std::set<std::string>& s;
    const std::string& p;
    ~Unmark() { s.erase(p); }
  } unmark{loading, path};
  auto module = std::make_shared<detail::Module>();
  module->path = path;
  try {
    auto outcome = self.compile(text.str(), path);
    if (!outcome.ok()) throw Failure{outcome.error};
    module->program = outcome.value->impl().program;
    // The module's top level runs on the importing script's operations.
    Scope scope;
    detail::Interp interp(*this, &scope);
    interp.ops = compile_ops;
    std::vector<Value> frame;
    try {
      interp.run_main(*module->program, frame);
    } catch (...) {
      compile_ops = interp.ops;
      throw;
    }
    compile_ops = interp.ops;
    for (auto& [name, slot] : module->program->exports) module->exports[name] = detail::deref(frame[slot]);
  } catch (Failure& f) {
    Failure failure = not_found(f.error.text());
    failed_modules[path] = failure.error.message;
    throw failure;
  }
  modules[path] = module;
  return module;
}

// ---- Engine ----

Engine::Engine() : impl_(std::make_unique<Impl>(*this)) {
  impl_->print_sink = [](std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
  };
  impl_->debug_sink = impl_->print_sink;
  impl_->registering_builtins = true;
  detail::register_stdlib(*this);
  impl_->registering_builtins = false;
}
Engine::~Engine() = default;

void Engine::set_limits(const Limits& limits) { impl_->limits = limits; }
const Limits& Engine::limits() const { return impl_->limits; }
void Engine::on_print(std::function<void(std::string_view)> sink) { impl_->print_sink = std::move(sink); }
void Engine::on_debug(std::function<void(std::string_view)> sink) { impl_->debug_sink = std::move(sink); }
void Engine::print(std::string_view text) { impl_->print_sink(text); }
void Engine::set_module_folder(std::filesystem::path folder) { impl_->module_folder = std::move(folder); }
std::size_t Engine::captured_variables() const {
  std::lock_guard guard(impl_->refs.lock);
  return impl_->refs.live;
}
void Engine::forget_modules() {
  impl_->modules.clear();
  impl_->failed_modules.clear();
}

std::uint32_t Engine::register_type(std::string name, HostTypeHooks hooks) {
  impl_->types.push_back({std::move(name), std::move(hooks)});
  return static_cast<std::uint32_t>(impl_->types.size());
}

std::string_view Engine::type_name(const Value& v) const {
  if (v.is_host()) {
    std::uint32_t t = v.host_type();
    if (t >= 1 && t <= impl_->types.size()) return impl_->types[t - 1].name;
    return "?";
  }
  if (v.kind() == Kind::Range && v.range_inclusive()) return "range=";
  return kind_name(v.kind());
}

void Engine::register_fn(std::string name, std::vector<Param> params, NativeFn fn) {
  auto& g = impl_->natives[std::move(name)];
  for (auto& e : g.entries) {
    bool same = e.params.size() == params.size();
    for (std::size_t i = 0; same && i < params.size(); ++i)
      same = e.params[i].of == params[i].of && e.params[i].kind == params[i].kind &&
             e.params[i].host_type == params[i].host_type;
    if (same) {
      e.fn = std::move(fn);
      e.pure_builtin = impl_->registering_builtins;
      return;
    }
  }
  // Exact kinds are tried before "any" parameters, whatever the order of registration.
  auto specific = [](const std::vector<Param>& ps) {
    int n = 0;
    for (auto& p : ps) n += p.of != Param::Of::Any;
    return n;
  };
  auto pos = g.entries.begin();
  while (pos != g.entries.end() && specific(pos->params) >= specific(params)) ++pos;
  g.entries.insert(pos, detail::NativeEntry{std::move(params), std::move(fn), impl_->registering_builtins});
}

void Engine::register_getter(std::uint32_t type, std::string name, NativeFn fn) {
  register_fn("get$" + name, {Param::host(type)}, std::move(fn));
}
void Engine::register_setter(std::uint32_t type, std::string name, NativeFn fn) {
  register_fn("set$" + name, {Param::host(type), Param::any()}, std::move(fn));
}

namespace {
void debug_string(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
}

// Writes the text forms, stopping with DataTooLarge as soon as the text
// passes LIMIT (0: no limit), so a value never expands past what it may hold.
struct TextForm {
  const Engine::Impl& E;
  std::size_t limit;
  std::string out;

  void grew() {
    if (limit && out.size() > limit)
      detail::fail(ErrorKind::DataTooLarge, "Text form holds more than " + std::to_string(limit) + " bytes");
  }
  void display(const Value& v) {
    switch (v.kind()) {
      case Kind::Unit: return;
      case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
      case Kind::Int: out += std::to_string(v.as_int()); return;
      case Kind::Float: out += format_float(v.as_float()); return;
      case Kind::Char: append_utf8(out, v.as_char()); return;
      case Kind::String: out += v.as_string(); return grew();
      case Kind::Custom:
      case Kind::Shared: {
        std::uint32_t t = v.host_type();
        if (t >= 1 && t <= E.types.size() && E.types[t - 1].hooks.to_string) out += E.types[t - 1].hooks.to_string(v);
        else out += E.self.type_name(v);
        return grew();
      }
      default: return debug(v);
    }
  }
  void debug(const Value& v) {
    switch (v.kind()) {
      case Kind::Unit: out += "()"; return;
      case Kind::String: debug_string(out, v.as_string()); return grew();
      case Kind::Char:
        out += '\'';
        append_utf8(out, v.as_char());
        out += '\'';
        return;
      case Kind::Array: {
        out += '[';
        bool first = true;
        for (const Value& x : v.as_array()) {
          if (!first) out += ", ";
          first = false;
          debug(x);
          grew();
        }
        out += ']';
        return;
      }
      case Kind::Map: {
        out += "#{";
        bool first = true;
        for (const auto& [k, x] : v.as_map()) {
          if (!first) out += ", ";
          first = false;
          debug_string(out, k);
          out += ": ";
          debug(x);
          grew();
        }
        out += '}';
        return;
      }
      case Kind::Range:
        if (v.range_step() != 1) {
          out += "range(" + std::to_string(v.range_start()) + ", " + std::to_string(v.range_end()) + ", " +
                 std::to_string(v.range_step()) + ")";
          return;
        }
        out += std::to_string(v.range_start()) + (v.range_inclusive() ? "..=" : "..") + std::to_string(v.range_end());
        return;
      case Kind::Blob: {  // bytes in hex, a space after each eight
        static const char* digits = "0123456789abcdef";
        out += '[';
        const Blob& b = v.as_blob();
        for (std::size_t i = 0; i < b.size(); ++i) {
          if (i && i % 8 == 0) out += ' ';
          out += digits[b[i] >> 4];
          out += digits[b[i] & 15];
        }
        out += ']';
        return grew();
      }
      case Kind::FnPtr:
        out += "Fn(" + v.fn_name();
        for (const Value& x : v.fn_curried()) {
          if (x.kind() == Kind::Ref) continue;  // a captured variable
          out += ", ";
          debug(x);
          grew();
        }
        out += ')';
        return;
      default: return display(v);
    }
  }
};

// Equality, counting in *COMPARED the nested elements it compares (when not
// null); comparing more than LIMIT of them (0: no limit) is DataTooLarge.
bool equal(const Engine::Impl& E, const Value& a, const Value& b, std::size_t limit, std::size_t* compared) {
  Kind ka = a.kind(), kb = b.kind();
  if (ka == Kind::Int && kb == Kind::Float) return static_cast<double>(a.as_int()) == b.as_float();
  if (ka == Kind::Float && kb == Kind::Int) return a.as_float() == static_cast<double>(b.as_int());
  if (ka != kb) return false;
  auto spend = [&](std::size_t n) {
    if (!compared) return;
    *compared += n;
    if (limit && *compared > limit)
      detail::fail(ErrorKind::DataTooLarge, "Comparing values of more than " + std::to_string(limit) + " elements");
  };
  switch (ka) {
    case Kind::Unit: return true;
    case Kind::Bool: return a.as_bool() == b.as_bool();
    case Kind::Int: return a.as_int() == b.as_int();
    case Kind::Float: return a.as_float() == b.as_float();
    case Kind::Char: return a.as_char() == b.as_char();
    case Kind::String:
      if (a.cell_id() == b.cell_id()) return true;
      // Text compared counts too, one element for each 32 bytes.
      if (compared) *compared += std::min(a.as_string().size(), b.as_string().size()) / 32;
      return a.as_string() == b.as_string();
    case Kind::Array: {
      const Array &x = a.as_array(), &y = b.as_array();
      if (x.size() != y.size()) return false;
      spend(x.size());
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!equal(E, x[i], y[i], limit, compared)) return false;
      return true;
    }
    case Kind::Map: {
      const Map &x = a.as_map(), &y = b.as_map();
      if (x.size() != y.size()) return false;
      spend(x.size());
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !equal(E, i->second, j->second, limit, compared)) return false;
      return true;
    }
    case Kind::Range:
      return a.range_start() == b.range_start() && a.range_end() == b.range_end() &&
             a.range_inclusive() == b.range_inclusive() && a.range_step() == b.range_step();
    case Kind::FnPtr: {
      const Array &x = a.fn_curried(), &y = b.fn_curried();
      if (a.fn_name() != b.fn_name() || x.size() != y.size()) return false;
      spend(x.size());
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!equal(E, x[i], y[i], limit, compared)) return false;
      return true;
    }
    case Kind::Ref: return a.cell_id() == b.cell_id();  // the same captured variable
    case Kind::Blob: return a.as_blob() == b.as_blob();
    case Kind::Custom:
    case Kind::Shared: {
      if (a.host_type() != b.host_type()) return false;
      std::uint32_t t = a.host_type();
      if (t >= 1 && t <= E.types.size() && E.types[t - 1].hooks.equals) return E.types[t - 1].hooks.equals(a, b);
      return ka == Kind::Custom ? a.host_bits() == b.host_bits() : a.host_object() == b.host_object();
    }
  }
  return false;
}
}  // namespace

std::string Engine::to_display(const Value& v) const {
  TextForm t{*impl_, 0, {}};
  t.display(v);
  return std::move(t.out);
}

std::string Engine::to_debug(const Value& v) const {
  TextForm t{*impl_, 0, {}};
  t.debug(v);
  return std::move(t.out);
}

bool Engine::values_equal(const Value& a, const Value& b) const { return equal(*impl_, a, b, 0, nullptr); }

std::string Engine::Impl::text(const Value& v, bool debug) const {
  TextForm t{*this, limits.max_text_bytes, {}};
  if (debug) t.debug(v);
  else t.display(v);
  return std::move(t.out);
}

bool Engine::Impl::equal(const Value& a, const Value& b, std::size_t* compared) const {
  std::size_t count = 0;
  bool eq = rhai::equal(*this, a, b, limits.max_elements, &count);
  if (compared) *compared += count;
  return eq;
}

namespace {
// An expression of literals, operators and earlier constants: evaluating it
// when the script compiles has no effect beyond its value.
bool pure(const detail::Node* n) {
  using detail::N;
  switch (n->kind) {
    case N::Const: case N::Local: case N::Neg: case N::Not: case N::Binary: case N::And: case N::Or:
    case N::Coalesce: case N::RangeLit: case N::In: case N::Index: case N::Prop: case N::ArrayLit: case N::MapLit:
    case N::Interp: case N::If: case N::Block:
      if (n->kind == N::Block && n->kids.empty()) return true;
      for (const detail::Node* k : n->kids)
        if (!pure(k)) return false;
      return true;
    default: return false;
  }
}
}  // namespace

Outcome<Script> Engine::compile(std::string_view source, std::string name) {
  Outcome<Script> out;
  // The operations the top levels of the modules it imports spend, all of them together.
  struct Outermost {
    Impl& impl;
    bool outer;
    explicit Outermost(Impl& i) : impl(i), outer(i.compile_depth++ == 0) {
      if (outer) impl.compile_ops = 0;
    }
    ~Outermost() { --impl.compile_depth; }
  } outermost(*impl_);
  try {
    detail::ModuleLoader loader = [this](const std::string& path, std::uint32_t line, std::uint32_t column) {
      return impl_->load_module(path, line, column);
    };
    auto program = detail::parse_program(source, std::move(name), impl_->limits, loader);
    // Top-level constants whose values need no run are known to every function (`global::NAME`).
    Limits saved = impl_->limits;
    impl_->limits.max_operations = 1000;
    std::vector<Value> frame(program->main.slots);
    for (auto& [cname, decl] : program->const_decls) {
      if (!pure(decl->kids[0])) continue;
      try {
        detail::Interp interp(*impl_, nullptr);
        detail::Frame fr{frame.data(), nullptr, &program->main};
        Value v = interp.eval(decl->kids[0], fr);
        frame[decl->slot] = decl->boxed ? Value::ref_cell(v) : v;
        program->constants[cname] = std::move(v);
      } catch (Failure&) {
        // Depends on something only a run has: `global::` finds it in the caller's scope instead.
      }
    }
    impl_->limits = saved;
    auto impl = std::make_shared<Script::Impl>();
    impl->program = std::move(program);
    out.value.emplace(std::move(impl));
  } catch (Failure& f) {
    out.error = std::move(f.error);
  }
  return out;
}

Outcome<Script> Engine::compile_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Outcome<Script> out;
    out.error = Error{ErrorKind::ModuleNotFound, "Cannot read script file " + path.string(), 0, 0, {}};
    return out;
  }
  std::stringstream text;
  text << in.rdbuf();
  return compile(text.str(), path.string());
}

Outcome<Value> Engine::run(const Script& script, Scope& scope) {
  Outcome<Value> out;
  detail::Interp interp(*impl_, &scope);
  const detail::Program& prog = *script.impl().program;
  std::vector<Value> frame;
  try {
    out.value = interp.run_main(prog, frame);
    for (auto& [name, slot] : prog.main.top_lets)
      if (!frame[slot].is_unit()) scope.assign(name, detail::deref(frame[slot]));
    scope.keep_newest();
  } catch (Failure& f) {
    out.error = std::move(f.error);
  } catch (const std::exception& e) {
    out.error = Error{ErrorKind::Runtime, e.what(), 0, 0, {}};
  }
  return out;
}

Outcome<Value> Engine::call(const Script& script, Scope& scope, Value& this_value, std::string_view name,
                            std::span<const Value> args) {
  Outcome<Value> out;
  const detail::Program& prog = *script.impl().program;
  const detail::FnDef* f = prog.find(name, args.size());
  if (!f || f->is_closure) {
    std::string kinds;
    for (std::size_t i = 0; i < args.size(); ++i) kinds += (i ? ", " : "") + std::string(type_name(args[i]));
    out.error = Error{ErrorKind::FunctionNotFound, "Function not found: " + std::string(name) + " (" + kinds + ")",
                      0, 0, {}};
    return out;
  }
  detail::Interp interp(*impl_, &scope);
  // Text from the host reaches the script as valid UTF-8.
  std::vector<Value> checked;
  for (std::size_t i = 0; i < args.size(); ++i) {
    Value v = args[i];
    make_valid_utf8(v);
    if (checked.empty() && v.cell_id() == args[i].cell_id()) continue;
    if (checked.empty()) checked.assign(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    checked.push_back(std::move(v));
  }
  if (!checked.empty()) args = checked;
  try {
    out.value = interp.call_fn(f, &this_value, args, &scope, nullptr);
  } catch (Failure& f) {
    out.error = std::move(f.error);
  } catch (const std::exception& e) {
    out.error = Error{ErrorKind::Runtime, e.what(), 0, 0, {}};
  }
  scope.keep_newest();
  return out;
}

}  // namespace velmoran::rhai
