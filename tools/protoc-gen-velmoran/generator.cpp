#include "generator.h"

#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmoran::tools {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

struct Options {
  std::string ns = "velmoran::protos";
  std::string include_prefix;
};

bool parse_options(const std::string& parameter, Options& o, std::string* error) {
  std::stringstream in(parameter);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (key == "namespace") {
      o.ns = value;
    } else if (key == "include_prefix") {
      o.include_prefix = value;
    } else {
      *error = "unknown parameter: " + key;
      return false;
    }
  }
  return true;
}

const std::set<std::string>& reserved_words() {
  static const std::set<std::string> words = {
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
      "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
      "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
      "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
      "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
      "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
      "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
      "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
      "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
      // Macros of the C library that would break an enumerator or member of that name.
      "NULL", "EOF", "DOMAIN", "OVERFLOW", "UNDERFLOW", "TRUE", "FALSE", "linux", "unix", "errno", "stdin",
      "stdout", "stderr", "assert", "major", "minor",
      // Names the generated classes use themselves.
      "kMessageType", "kTypeTag", "unknown_", "cached_size_"};
  return words;
}

std::string safe_name(const std::string& name) {
  return reserved_words().count(name) ? name + "_" : name;
}

// The members every generated record has (its own and those of the record
// base): a field may not take their names.
const std::set<std::string>& record_member_names() {
  static const std::set<std::string> names = {
      "descriptor", "type_identity", "static_type_identity", "compute_size", "write_body",
      "write_with_cached_sizes", "merge_from", "parse_body", "clear", "render_text", "clone", "equals",
      "cached_size", "unknown_fields", "serialize", "serialize_append", "parse", "debug_string"};
  return names;
}

// The name inside the file's package, with dots between nesting levels.
std::string dotted_name(const std::string& full_name, const pb::FileDescriptor* file) {
  if (file->package().empty()) return full_name;
  return full_name.substr(file->package().size() + 1);
}

std::string underscored(std::string s) {
  std::replace(s.begin(), s.end(), '.', '_');
  return s;
}

std::string class_name(const pb::Descriptor* d) { return underscored(dotted_name(d->full_name(), d->file())); }
std::string enum_name(const pb::EnumDescriptor* e) { return underscored(dotted_name(e->full_name(), e->file())); }

// The member that holds a field: the field's name, with "_" appended where it
// would clash with a keyword, a member of every record or the record's class name.
std::string field_name(const pb::FieldDescriptor* f) {
  const std::string& name = f->name();
  if (reserved_words().count(name) || record_member_names().count(name) || name == class_name(f->containing_type())) {
    return name + "_";
  }
  return name;
}

// The field as the generated methods read and write it. Reached through
// `this`, a member is never hidden by the methods' own locals and parameters
// (n, p, end, tag, size, raw, block, ...), whatever the schema names it.
std::string field_access(const pb::FieldDescriptor* f) { return "this->" + field_name(f); }

std::string strip_proto(const std::string& file_name) {
  return file_name.size() > 6 && file_name.ends_with(".proto") ? file_name.substr(0, file_name.size() - 6)
                                                                 : file_name;
}

bool is_wrapper(const pb::Descriptor* d) {
  return d->file()->package() == "google.protobuf" && d->name().ends_with("Value") && d->field_count() == 1 &&
         d->field(0)->name() == "value" && d->field(0)->number() == 1 && !d->field(0)->is_repeated();
}

enum class Raw { varint, fixed32, fixed64, length_delimited };

Raw raw_of(const FD* f) {
  switch (f->type()) {
    case FD::TYPE_FLOAT:
    case FD::TYPE_FIXED32:
    case FD::TYPE_SFIXED32:
      return Raw::fixed32;
    case FD::TYPE_DOUBLE:
    case FD::TYPE_FIXED64:
    case FD::TYPE_SFIXED64:
      return Raw::fixed64;
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES:
    case FD::TYPE_MESSAGE:
    case FD::TYPE_GROUP:
      return Raw::length_delimited;
    default:
      return Raw::varint;
  }
}

int wire_number(Raw r) {
  switch (r) {
    case Raw::varint: return 0;
    case Raw::fixed64: return 1;
    case Raw::length_delimited: return 2;
    case Raw::fixed32: return 5;
  }
  return 0;
}

bool is_numeric(const FD* f) { return raw_of(f) != Raw::length_delimited; }

std::uint32_t tag_of(const FD* f, Raw r) { return (static_cast<std::uint32_t>(f->number()) << 3) | wire_number(r); }

std::size_t varint_len(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

class FileGenerator {
 public:
  FileGenerator(const pb::FileDescriptor* file, const Options& o,
                const std::map<const pb::Descriptor*, std::string>& type_names)
      : file_(file), o_(o), type_names_(type_names) {}

  bool check(std::string* error) const;
  std::string header() const;
  std::string source() const;

 private:
  std::string q(const std::string& name) const { return "::" + o_.ns + "::" + name; }
  std::string qclass(const pb::Descriptor* d) const { return q(class_name(d)); }
  std::string qenum(const pb::EnumDescriptor* e) const { return q(enum_name(e)); }

  std::string scalar_type(const FD* f) const;
  std::string member_type(const FD* f) const;
  bool cyclic(const FD* f) const;
  bool needs_out_of_line(const pb::Descriptor* d) const;
  std::vector<const pb::Descriptor*> ordered_messages() const;

  std::string wire_value(const FD* f, const std::string& v) const;
  std::string from_raw(const FD* f, const std::string& raw) const;
  std::string not_default(const FD* f, const std::string& v) const;

  void gen_enum(std::ostream& out, const pb::EnumDescriptor* e) const;
  void gen_class(std::ostream& out, const pb::Descriptor* d) const;
  void gen_methods(std::ostream& out, const pb::Descriptor* d) const;
  // Small records keep their size computation and writer in the header, so
  // that the records holding them can inline both.
  bool sized_in_header(const pb::Descriptor* d) const { return d->field_count() <= 4 && !needs_out_of_line(d); }
  void gen_compute_size(std::ostream& out, const pb::Descriptor* d, const std::string& prefix,
                        const std::string& suffix) const;
  void gen_write_body(std::ostream& out, const pb::Descriptor* d, const std::string& prefix,
                      const std::string& suffix) const;
  // `buffer` names a local array that collects elements of a repeated number
  // (with its count `buffer_n`) instead of the field itself.
  void gen_read_one(std::ostream& out, const FD* f, const std::string& indent, const std::string& limit,
                    const std::string& buffer = "") const;

  const pb::FileDescriptor* file_;
  const Options& o_;
  const std::map<const pb::Descriptor*, std::string>& type_names_;
};

void all_messages(const pb::Descriptor* d, std::vector<const pb::Descriptor*>& out) {
  out.push_back(d);
  for (int i = 0; i < d->nested_type_count(); ++i) all_messages(d->nested_type(i), out);
}

std::vector<const pb::Descriptor*> file_messages(const pb::FileDescriptor* file) {
  std::vector<const pb::Descriptor*> out;
  for (int i = 0; i < file->message_type_count(); ++i) all_messages(file->message_type(i), out);
  return out;
}

std::vector<const pb::EnumDescriptor*> file_enums(const pb::FileDescriptor* file) {
  std::vector<const pb::EnumDescriptor*> out;
  for (int i = 0; i < file->enum_type_count(); ++i) out.push_back(file->enum_type(i));
  for (const pb::Descriptor* d : file_messages(file)) {
    for (int i = 0; i < d->enum_type_count(); ++i) out.push_back(d->enum_type(i));
  }
  return out;
}

bool FileGenerator::check(std::string* error) const {
  if (file_->syntax() != pb::FileDescriptor::SYNTAX_PROTO3) {
    *error = file_->name() + ": only proto3 schema files are supported";
    return false;
  }
  for (const pb::Descriptor* d : file_messages(file_)) {
    if (d->oneof_decl_count() > 0 || d->extension_range_count() > 0) {
      *error = d->full_name() + ": oneofs and extensions are not supported";
      return false;
    }
    std::set<std::string> members;
    for (int i = 0; i < d->field_count(); ++i) {
      const FD* f = d->field(i);
      if (f->is_map() || f->type() == FD::TYPE_GROUP) {
        *error = f->full_name() + ": maps and groups are not supported";
        return false;
      }
      if (!members.insert(field_name(f)).second) {
        *error = f->full_name() + ": its member name " + field_name(f) + " is taken by another field";
        return false;
      }
    }
  }
  return true;
}

std::string FileGenerator::scalar_type(const FD* f) const {
  switch (f->type()) {
    case FD::TYPE_DOUBLE: return "double";
    case FD::TYPE_FLOAT: return "float";
    case FD::TYPE_INT64:
    case FD::TYPE_SINT64:
    case FD::TYPE_SFIXED64: return "std::int64_t";
    case FD::TYPE_UINT64:
    case FD::TYPE_FIXED64: return "std::uint64_t";
    case FD::TYPE_INT32:
    case FD::TYPE_SINT32:
    case FD::TYPE_SFIXED32: return "std::int32_t";
    case FD::TYPE_UINT32:
    case FD::TYPE_FIXED32: return "std::uint32_t";
    case FD::TYPE_BOOL: return "bool";
    case FD::TYPE_STRING: return "std::string";
    case FD::TYPE_BYTES: return "::velmoran::protos::Bytes";
    case FD::TYPE_ENUM: return qenum(f->enum_type());
    case FD::TYPE_MESSAGE: return qclass(f->message_type());
    default: return "void";
  }
}

// True when the field's message type contains, directly or not, the record
// that holds the field: such a field cannot hold its value inline.
bool FileGenerator::cyclic(const FD* f) const {
  if (f->type() != FD::TYPE_MESSAGE) return false;
  const pb::Descriptor* owner = f->containing_type();
  std::set<const pb::Descriptor*> seen;
  std::function<bool(const pb::Descriptor*)> reaches = [&](const pb::Descriptor* d) {
    if (d == owner) return true;
    if (!seen.insert(d).second) return false;
    for (int i = 0; i < d->field_count(); ++i) {
      const FD* g = d->field(i);
      if (g->type() == FD::TYPE_MESSAGE && reaches(g->message_type())) return true;
    }
    return false;
  };
  return reaches(f->message_type());
}

bool FileGenerator::needs_out_of_line(const pb::Descriptor* d) const {
  for (int i = 0; i < d->field_count(); ++i) {
    if (cyclic(d->field(i))) return true;
  }
  return false;
}

std::string FileGenerator::member_type(const FD* f) const {
  const std::string t = scalar_type(f);
  if (f->is_repeated()) return "std::vector<" + t + ">";
  if (f->type() == FD::TYPE_MESSAGE) {
    return cyclic(f) ? "::velmoran::protos::Boxed<" + t + ">" : "std::optional<" + t + ">";
  }
  return t;
}

// Records in an order where every record held inline comes before its holder.
std::vector<const pb::Descriptor*> FileGenerator::ordered_messages() const {
  const std::vector<const pb::Descriptor*> all = file_messages(file_);
  std::vector<const pb::Descriptor*> out;
  std::set<const pb::Descriptor*> done;
  std::function<void(const pb::Descriptor*)> visit = [&](const pb::Descriptor* d) {
    if (!done.insert(d).second) return;
    for (int i = 0; i < d->field_count(); ++i) {
      const FD* f = d->field(i);
      if (f->type() == FD::TYPE_MESSAGE && f->message_type()->file() == file_ && !cyclic(f)) {
        visit(f->message_type());
      }
    }
    out.push_back(d);
  };
  for (const pb::Descriptor* d : all) visit(d);
  return out;
}

std::string FileGenerator::wire_value(const FD* f, const std::string& v) const {
  switch (f->type()) {
    case FD::TYPE_INT32: return "::velmoran::protos::int32_to_varint(" + v + ")";
    case FD::TYPE_ENUM: return "::velmoran::protos::int32_to_varint(static_cast<std::int32_t>(" + v + "))";
    case FD::TYPE_INT64:
    case FD::TYPE_SFIXED64: return "static_cast<std::uint64_t>(" + v + ")";
    case FD::TYPE_SFIXED32: return "static_cast<std::uint32_t>(" + v + ")";
    case FD::TYPE_SINT32: return "::velmoran::protos::zigzag_encode32(" + v + ")";
    case FD::TYPE_SINT64: return "::velmoran::protos::zigzag_encode64(" + v + ")";
    case FD::TYPE_FLOAT: return "std::bit_cast<std::uint32_t>(" + v + ")";
    case FD::TYPE_DOUBLE: return "std::bit_cast<std::uint64_t>(" + v + ")";
    case FD::TYPE_BOOL: return "static_cast<std::uint8_t>(" + v + " ? 1 : 0)";
    default: return v;
  }
}

std::string FileGenerator::from_raw(const FD* f, const std::string& raw) const {
  switch (f->type()) {
    case FD::TYPE_INT32: return "static_cast<std::int32_t>(static_cast<std::uint32_t>(" + raw + "))";
    case FD::TYPE_UINT32: return "static_cast<std::uint32_t>(" + raw + ")";
    case FD::TYPE_INT64: return "static_cast<std::int64_t>(" + raw + ")";
    // A 32-bit kind: the low 32 bits of the varint decide (2^32 reads false).
    case FD::TYPE_BOOL: return "(static_cast<std::uint32_t>(" + raw + ") != 0)";
    case FD::TYPE_SINT32: return "::velmoran::protos::zigzag_decode32(static_cast<std::uint32_t>(" + raw + "))";
    case FD::TYPE_SINT64: return "::velmoran::protos::zigzag_decode64(" + raw + ")";
    case FD::TYPE_FLOAT: return "std::bit_cast<float>(" + raw + ")";
    case FD::TYPE_DOUBLE: return "std::bit_cast<double>(" + raw + ")";
    case FD::TYPE_SFIXED32: return "static_cast<std::int32_t>(" + raw + ")";
    case FD::TYPE_SFIXED64: return "static_cast<std::int64_t>(" + raw + ")";
    default: return raw;
  }
}

// The condition under which a singular field is written.
std::string FileGenerator::not_default(const FD* f, const std::string& v) const {
  switch (f->type()) {
    case FD::TYPE_BOOL: return v;
    case FD::TYPE_FLOAT: return v + " != 0.0f";  // false for -0.0, true for NaN
    case FD::TYPE_DOUBLE: return v + " != 0.0";
    case FD::TYPE_ENUM: return "static_cast<std::int32_t>(" + v + ") != 0";
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES: return "!" + v + ".empty()";
    case FD::TYPE_MESSAGE: return v + ".has_value()";
    default: return v + " != 0";
  }
}

void FileGenerator::gen_enum(std::ostream& out, const pb::EnumDescriptor* e) const {
  const std::string name = enum_name(e);
  out << "enum class " << name << " : std::int32_t {\n";
  for (int i = 0; i < e->value_count(); ++i) {
    out << "  " << safe_name(e->value(i)->name()) << " = " << e->value(i)->number() << ",\n";
  }
  out << "};\n\n";
  std::set<int> numbers;
  out << "constexpr bool " << name << "_is_valid(std::int32_t v) {\n  switch (v) {\n";
  for (int i = 0; i < e->value_count(); ++i) {
    if (numbers.insert(e->value(i)->number()).second) out << "    case " << e->value(i)->number() << ":\n";
  }
  out << "      return true;\n    default:\n      return false;\n  }\n}\n\n";
  numbers.clear();
  out << "// The value's name, or empty for a number the enum does not define.\n";
  out << "constexpr std::string_view " << name << "_name(" << name << " v) {\n  switch (static_cast<std::int32_t>(v)) {\n";
  for (int i = 0; i < e->value_count(); ++i) {
    if (numbers.insert(e->value(i)->number()).second) {
      out << "    case " << e->value(i)->number() << ": return \"" << e->value(i)->name() << "\";\n";
    }
  }
  out << "    default: return {};\n  }\n}\n\n";
}

void FileGenerator::gen_class(std::ostream& out, const pb::Descriptor* d) const {
  const std::string name = class_name(d);
  const bool out_of_line = needs_out_of_line(d);
  out << "class " << name << " final : public ::velmoran::protos::ProtoMessage {\n public:\n";
  // Names used inside the class are qualified, so that a field may carry any of them.
  out << "  static constexpr " << q("MessageType") << " kMessageType = " << q("MessageType") << "::"
      << type_names_.at(d) << ";\n";
  for (int i = 0; i < d->nested_type_count(); ++i) {
    out << "  using " << d->nested_type(i)->name() << " = " << qclass(d->nested_type(i)) << ";\n";
  }
  for (int i = 0; i < d->enum_type_count(); ++i) {
    out << "  using " << d->enum_type(i)->name() << " = " << qenum(d->enum_type(i)) << ";\n";
  }
  out << "\n";
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    out << "  " << member_type(f) << " " << field_name(f);
    if (!f->is_repeated()) {
      switch (f->type()) {
        case FD::TYPE_BOOL: out << " = false"; break;
        case FD::TYPE_ENUM: out << " = static_cast<" << qenum(f->enum_type()) << ">(0)"; break;
        case FD::TYPE_STRING:
        case FD::TYPE_BYTES:
        case FD::TYPE_MESSAGE: break;
        default: out << " = 0"; break;
      }
    }
    out << ";\n";
  }
  out << "\n";
  if (out_of_line) {
    out << "  " << name << "();\n";
    out << "  " << name << "(const " << name << "&);\n";
    out << "  " << name << "(" << name << "&&) noexcept;\n";
    out << "  " << name << "& operator=(const " << name << "&);\n";
    out << "  " << name << "& operator=(" << name << "&&) noexcept;\n";
    out << "  ~" << name << "() override;\n";
  } else {
    // Provided rather than defaulted: value-initialisation (make_unique<T>())
    // then runs the member initialisers only, without zeroing the record first.
    out << "  " << name << "() {}\n";
  }
  if (is_wrapper(d)) {
    out << "  " << name << "(" << scalar_type(d->field(0)) << " v) : value(std::move(v)) {}\n";
  }
  out << "\n";
  out << "  static ::velmoran::protos::TypeIdentity static_type_identity() { return &kTypeTag; }\n";
  out << "  ::velmoran::protos::TypeIdentity type_identity() const override { return &kTypeTag; }\n";
  out << "  const ::velmoran::protos::MessageDescriptor& descriptor() const override;\n";
  if (sized_in_header(d)) {
    std::ostringstream body;
    gen_compute_size(body, d, "", " override");
    gen_write_body(body, d, "", " override");
    std::istringstream lines(body.str());
    for (std::string line; std::getline(lines, line);) out << (line.empty() ? "" : "  ") << line << "\n";
  } else {
    out << "  std::size_t compute_size() const override;\n";
    out << "  std::uint8_t* write_body(std::uint8_t* out) const override;\n";
  }
  out << "  bool merge_from(::velmoran::protos::Reader& r) override;\n";
  out << "  // Reads fields from p up to end with depth_left nesting levels left;\n";
  out << "  // returns end, or nullptr when the body is unreadable.\n";
  out << "  const std::uint8_t* parse_body(const std::uint8_t* p, const std::uint8_t* end, int depth_left);\n";
  out << "  void clear() override;\n";
  out << "  void render_text(::velmoran::protos::TextPrinter& p) const override;\n";
  out << "  std::unique_ptr<::velmoran::protos::ProtoMessage> clone() const override;\n";
  out << "  bool equals(const ::velmoran::protos::ProtoMessage& other) const override;\n";
  if (out_of_line) {
    out << "  bool operator==(const " << name << "&) const;\n";
  } else {
    out << "  bool operator==(const " << name << "&) const = default;\n";
  }
  out << "\n private:\n  static constexpr char kTypeTag = 0;\n};\n\n";
}

// Reads one value of `f` at p, bounded by `limit`, into the field (or appends it).
void FileGenerator::gen_read_one(std::ostream& out, const FD* f, const std::string& in, const std::string& limit,
                                 const std::string& buffer) const {
  const std::string m = field_access(f);
  const bool rep = f->is_repeated();
  const std::string flush = buffer.empty() ? "" : m + ".insert(" + m + ".end(), " + buffer + ", " + buffer + " + " + buffer + "_n); ";
  const std::string fail =
      in + (flush.empty() ? "if (p == nullptr) return nullptr;\n" : "if (p == nullptr) { " + flush + "return nullptr; }\n");
  auto store = [&](const std::string& expr) {
    if (!buffer.empty()) return buffer + "[" + buffer + "_n++] = " + expr + ";";
    return rep ? m + ".push_back(" + expr + ");" : m + " = " + expr + ";";
  };
  switch (f->type()) {
    case FD::TYPE_STRING:
      out << in << "p = ::velmoran::protos::get_string(p, " << limit << ", " << (rep ? m + ".emplace_back()" : m)
          << ");\n" << fail;
      return;
    case FD::TYPE_BYTES:
      out << in << "p = ::velmoran::protos::get_bytes(p, " << limit << ", " << (rep ? m + ".emplace_back()" : m)
          << ");\n" << fail;
      return;
    case FD::TYPE_MESSAGE:
      // emplace() starts from a default record: a repeated occurrence replaces the earlier one whole.
      out << in << "p = ::velmoran::protos::get_message(p, " << limit << ", depth_left, " << m
          << (rep ? ".emplace_back()" : ".emplace()") << ");\n" << fail;
      return;
    case FD::TYPE_ENUM: {
      const std::string e = qenum(f->enum_type());
      out << in << "std::uint64_t raw;\n";
      out << in << "p = ::velmoran::protos::get_varint(p, " << limit << ", raw);\n" << fail;
      out << in << "const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));\n";
      out << in << "if (" << e << "_is_valid(number)) [[likely]] {\n";
      out << in << "  " << store("static_cast<" + e + ">(number)") << "\n";
      out << in << "} else {\n";
      out << in << "  unknown_.add_varint(" << f->number() << ", ::velmoran::protos::int32_to_varint(number));\n";
      out << in << "}\n";
      return;
    }
    default:
      break;
  }
  switch (raw_of(f)) {
    case Raw::varint:
      out << in << "std::uint64_t raw;\n" << in << "p = ::velmoran::protos::get_varint(p, " << limit << ", raw);\n";
      break;
    case Raw::fixed32:
      out << in << "std::uint32_t raw;\n" << in << "p = ::velmoran::protos::get_fixed32(p, " << limit << ", raw);\n";
      break;
    case Raw::fixed64:
      out << in << "std::uint64_t raw;\n" << in << "p = ::velmoran::protos::get_fixed64(p, " << limit << ", raw);\n";
      break;
    default:
      break;
  }
  out << fail << in << store(from_raw(f, "raw")) << "\n";
}

// The bytes of a tag as written (a varint).
std::vector<unsigned> tag_bytes(std::uint32_t tag) {
  std::vector<unsigned> bytes;
  while (tag >= 0x80) {
    bytes.push_back((tag & 0x7F) | 0x80);
    tag >>= 7;
  }
  bytes.push_back(tag);
  return bytes;
}

// Statements that write a tag's bytes as constants.
std::string tag_write(std::uint32_t tag) {
  std::string s;
  for (unsigned b : tag_bytes(tag)) s += "*p++ = " + std::to_string(b) + ";";
  return s;
}

// A condition that holds when the next bytes before `limit` are exactly `tag` as written.
std::string tag_follows(std::uint32_t tag, const std::string& limit) {
  const std::vector<unsigned> bytes = tag_bytes(tag);
  std::string s = limit + " - p >= " + std::to_string(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) s += " && p[" + std::to_string(i) + "] == " + std::to_string(bytes[i]);
  return s;
}

// The size computation: "std::size_t <prefix>compute_size() const<suffix> { ... }".
void FileGenerator::gen_compute_size(std::ostream& out, const pb::Descriptor* d, const std::string& prefix,
                                     const std::string& suffix) const {
  out << "std::size_t " << prefix << "compute_size() const" << suffix << " {\n  std::size_t n = 0;\n";
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    const std::string m = field_access(f);
    const Raw raw = raw_of(f);
    const std::string ts = std::to_string(varint_len(tag_of(f, raw)));
    const std::string qm = f->type() == FD::TYPE_MESSAGE ? qclass(f->message_type()) + "::" : "";
    auto vsize = [&](const std::string& v) {
      if (f->type() == FD::TYPE_UINT32) return "::velmoran::protos::varint_size32(" + v + ")";
      if (f->type() == FD::TYPE_SINT32) return "::velmoran::protos::varint_size32(" + wire_value(f, v) + ")";
      return "::velmoran::protos::varint_size(" + wire_value(f, v) + ")";
    };
    if (!f->is_repeated()) {
      if (f->type() == FD::TYPE_MESSAGE) {
        out << "  if (" << m << ") {\n    const std::size_t s = " << m << "->" << qm << "compute_size();\n";
        out << "    n += " << ts << " + ::velmoran::protos::varint_size(s) + s;\n  }\n";
      } else if (f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES) {
        out << "  if (!" << m << ".empty()) n += " << ts << " + ::velmoran::protos::varint_size(" << m
            << ".size()) + " << m << ".size();\n";
      } else if (f->type() == FD::TYPE_BOOL) {
        out << "  if (" << m << ") n += " << ts << " + 1;\n";
      } else if (raw == Raw::fixed32 || raw == Raw::fixed64) {
        out << "  if (" << not_default(f, m) << ") n += " << ts << " + " << (raw == Raw::fixed32 ? 4 : 8) << ";\n";
      } else {
        out << "  if (" << not_default(f, m) << ") n += " << ts << " + " << vsize(m) << ";\n";
      }
    } else {
      if (f->type() == FD::TYPE_MESSAGE) {
        out << "  for (const auto& e : " << m << ") {\n    const std::size_t s = e." << qm << "compute_size();\n";
        out << "    n += " << ts << " + ::velmoran::protos::varint_size(s) + s;\n  }\n";
      } else if (f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES) {
        out << "  for (const auto& e : " << m << ") n += " << ts
            << " + ::velmoran::protos::varint_size(e.size()) + e.size();\n";
      } else if (f->type() == FD::TYPE_BOOL) {
        out << "  n += " << m << ".size() * (" << ts << " + 1);\n";
      } else if (raw == Raw::fixed32 || raw == Raw::fixed64) {
        out << "  n += " << m << ".size() * (" << ts << " + " << (raw == Raw::fixed32 ? 4 : 8) << ");\n";
      } else {
        out << "  n += " << m << ".size() * " << ts << ";\n";
        if (f->type() == FD::TYPE_UINT32 || f->type() == FD::TYPE_INT32) {
          out << "  n += ::velmoran::protos::varint_size_sum(" << m << ".data(), " << m << ".size());\n";
        } else {
          out << "  for (const auto& e : " << m << ") n += " << vsize("e") << ";\n";
        }
      }
    }
  }
  out << "  if (!unknown_.empty()) n += unknown_.byte_size();\n  cached_size_ = n;\n  return n;\n}\n\n";

}

// The writer: "std::uint8_t* <prefix>write_body(std::uint8_t* p) const<suffix> { ... }".
void FileGenerator::gen_write_body(std::ostream& out, const pb::Descriptor* d, const std::string& prefix,
                                   const std::string& suffix) const {
  // Writer: declaration order, scalars only when not default, repeated numbers unpacked.
  out << "std::uint8_t* " << prefix << "write_body(std::uint8_t* p) const" << suffix << " {\n";
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    const std::string m = field_access(f);
    const Raw raw = raw_of(f);
    const std::string tw = tag_write(tag_of(f, raw));
    auto value_write = [&](const std::string& v) -> std::string {
      if (f->type() == FD::TYPE_MESSAGE) {
        return "p = ::velmoran::protos::put_varint(p, " + v + ".cached_size()); p = " + v + "." +
               qclass(f->message_type()) + "::write_body(p);";
      }
      if (f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES) {
        return "p = ::velmoran::protos::put_length_delimited(p, " + v + ".data(), " + v + ".size());";
      }
      if (f->type() == FD::TYPE_BOOL) return "*p++ = " + wire_value(f, v) + ";";
      switch (raw) {
        case Raw::fixed32: return "p = ::velmoran::protos::put_fixed32(p, " + wire_value(f, v) + ");";
        case Raw::fixed64: return "p = ::velmoran::protos::put_fixed64(p, " + wire_value(f, v) + ");";
        default:
          if (f->type() == FD::TYPE_UINT32 || f->type() == FD::TYPE_SINT32) {
            return "p = ::velmoran::protos::put_varint32(p, " + wire_value(f, v) + ");";
          }
          return "p = ::velmoran::protos::put_varint(p, " + wire_value(f, v) + ");";
      }
    };
    if (!f->is_repeated()) {
      const std::string v = f->type() == FD::TYPE_MESSAGE ? "(*" + m + ")" : m;
      out << "  if (" << not_default(f, m) << ") {\n    " << tw << "\n    " << value_write(v) << "\n  }\n";
    } else {
      const std::uint32_t tag = tag_of(f, raw);
      const bool small_steps = raw == Raw::varint && tag < 0x80 && f->type() != FD::TYPE_BOOL &&
                               f->type() != FD::TYPE_ENUM;
      if (small_steps) {
        // Four values below 128 go out with their tags as one 8-byte store.
        out << "  {\n    const auto* e = " << m << ".data();\n    const auto* const e_end = e + " << m
            << ".size();\n";
        out << "    while (e_end - e >= 4) {\n";
        for (int k = 0; k < 4; ++k) {
          out << "      const std::uint64_t v" << k << " = " << wire_value(f, "e[" + std::to_string(k) + "]") << ";\n";
        }
        out << "      if ((v0 | v1 | v2 | v3) < 0x80) {\n";
        out << "        const std::uint64_t w = " << (0x0001000100010001ull * tag)
            << "ull | (v0 << 8) | (v1 << 24) | (v2 << 40) | (v3 << 56);\n";
        out << "        std::memcpy(p, &w, 8);\n        p += 8;\n        e += 4;\n";
        out << "      } else {\n        " << tw << "\n        " << value_write("(*e)") << "\n        ++e;\n      }\n";
        out << "    }\n";
        out << "    for (; e != e_end; ++e) {\n      " << tw << "\n      " << value_write("(*e)") << "\n    }\n  }\n";
      } else {
        out << "  for (const auto& e : " << m << ") {\n    " << tw << "\n    " << value_write("e") << "\n  }\n";
      }
    }
  }
  out << "  if (!unknown_.empty()) p = unknown_.write(p);\n  return p;\n}\n\n";

}

void FileGenerator::gen_methods(std::ostream& out, const pb::Descriptor* d) const {
  const std::string name = class_name(d);
  if (needs_out_of_line(d)) {
    out << name << "::" << name << "() = default;\n";
    out << name << "::" << name << "(const " << name << "&) = default;\n";
    out << name << "::" << name << "(" << name << "&&) noexcept = default;\n";
    out << name << "& " << name << "::operator=(const " << name << "&) = default;\n";
    out << name << "& " << name << "::operator=(" << name << "&&) noexcept = default;\n";
    out << name << "::~" << name << "() = default;\n";
    out << "bool " << name << "::operator==(const " << name << "&) const = default;\n\n";
  }

  // Schema description.
  out << "const ::velmoran::protos::MessageDescriptor& " << name << "::descriptor() const {\n";
  if (d->field_count() > 0) {
    out << "  static constexpr ::velmoran::protos::FieldInfo kFields[] = {\n";
    for (int i = 0; i < d->field_count(); ++i) {
      const FD* f = d->field(i);
      const char* access = f->is_repeated()                  ? "repeated"
                           : f->type() == FD::TYPE_MESSAGE ? "singular_message"
                                                             : "plain_value";
      out << "      {\"" << f->name() << "\", " << f->number() << ", ::velmoran::protos::FieldAccess::" << access
          << "},\n";
    }
    out << "  };\n";
    out << "  static constexpr ::velmoran::protos::MessageDescriptor kDescriptor{\""
        << dotted_name(d->full_name(), d->file()) << "\", \"" << d->file()->name() << "\", kFields};\n";
  } else {
    out << "  static constexpr ::velmoran::protos::MessageDescriptor kDescriptor{\""
        << dotted_name(d->full_name(), d->file()) << "\", \"" << d->file()->name() << "\", {}};\n";
  }
  out << "  return kDescriptor;\n}\n\n";

  if (!sized_in_header(d)) {
    gen_compute_size(out, d, name + "::", "");
    gen_write_body(out, d, name + "::", "");
  }

  // Reader.
  out << "bool " << name << "::merge_from(::velmoran::protos::Reader& r) { return r.read_body(*this); }\n\n";
  out << "const std::uint8_t* " << name
      << "::parse_body(const std::uint8_t* p, const std::uint8_t* end, int depth_left) {\n";
  out << "  (void)depth_left;\n";
  out << "  while (p < end) {\n    std::uint32_t tag;\n";
  out << "    p = ::velmoran::protos::get_tag(p, end, tag);\n    if (p == nullptr) return nullptr;\n";
  out << "    switch (tag) {\n";
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    const Raw raw = raw_of(f);
    const std::uint32_t tag = tag_of(f, raw);
    out << "      case " << tag << "u: {  // " << f->name() << "\n";
    if (f->is_repeated()) {
      // Unpacked elements usually follow each other: read them without going
      // back through the switch while the same tag comes next.
      const std::string m = field_access(f);
      if (is_numeric(f) && f->type() != FD::TYPE_ENUM) {
        // Numbers collect in a local block that is appended whole, so a run
        // costs one allocation per block rather than one per doubling.
        out << "        " << scalar_type(f) << " block[64];\n        std::size_t block_n = 0;\n";
        out << "        while (true) {\n";
        if (raw == Raw::varint && tag < 0x80) {
          // Four one-byte values, each followed by this tag again, in one step.
          const std::uint64_t pattern = 0x0100010001000100ull * tag;
          out << "          while (block_n < 60 && end - p >= 8) {\n";
          out << "            std::uint64_t w;\n            std::memcpy(&w, p, 8);\n";
          out << "            if ((w & 0xFF80FF80FF80FF80ull) != " << pattern << "ull) break;\n";
          for (int k = 0; k < 4; ++k) {
            out << "            block[block_n + " << k << "] = "
                << from_raw(f, "((w >> " + std::to_string(16 * k) + ") & 0x7F)") << ";\n";
          }
          out << "            block_n += 4;\n            p += 8;\n          }\n";
        }
        gen_read_one(out, f, "          ", "end", "block");
        out << "          if (block_n == 64) {\n            " << m << ".insert(" << m
            << ".end(), block, block + 64);\n            block_n = 0;\n          }\n";
        out << "          if (!(" << tag_follows(tag, "end") << ")) break;\n";
        out << "          p += " << tag_bytes(tag).size() << ";\n        }\n";
        out << "        " << m << ".insert(" << m << ".end(), block, block + block_n);\n";
      } else {
        // Room for the whole run at once, counted by skipping over the values.
        out << "        if (" << m << ".empty()) {\n          " << m
            << ".reserve(::velmoran::protos::count_length_delimited_run(p, end, " << tag << "u));\n        }\n";
        out << "        while (true) {\n";
        gen_read_one(out, f, "          ", "end");
        out << "          if (!(" << tag_follows(tag, "end") << ")) break;\n";
        out << "          p += " << tag_bytes(tag).size() << ";\n        }\n";
      }
    } else {
      gen_read_one(out, f, "        ", "end");
    }
    out << "        break;\n      }\n";
    if (f->is_repeated() && is_numeric(f)) {
      const std::string m = field_access(f);
      out << "      case " << tag_of(f, Raw::length_delimited) << "u: {  // " << f->name() << ", packed\n";
      out << "        std::size_t size;\n";
      out << "        p = ::velmoran::protos::get_length(p, end, size);\n        if (p == nullptr) return nullptr;\n";
      out << "        const std::uint8_t* const run_end = p + size;\n";
      switch (raw) {
        case Raw::fixed32: out << "        " << m << ".reserve(" << m << ".size() + size / 4);\n"; break;
        case Raw::fixed64: out << "        " << m << ".reserve(" << m << ".size() + size / 8);\n"; break;
        default:
          out << "        " << m << ".reserve(" << m << ".size() + ::velmoran::protos::count_varint_ends(p, run_end));\n";
          break;
      }
      if (f->type() == FD::TYPE_ENUM) {
        out << "        while (p < run_end) {\n";
        gen_read_one(out, f, "          ", "run_end");
        out << "        }\n        break;\n      }\n";
      } else {
        out << "        " << scalar_type(f) << " block[64];\n        std::size_t block_n = 0;\n";
        out << "        while (p < run_end) {\n";
        if (raw == Raw::varint) {
          // Eight one-byte values in one step.
          out << "          while (block_n < 56 && run_end - p >= 8) {\n";
          out << "            std::uint64_t w;\n            std::memcpy(&w, p, 8);\n";
          out << "            if ((w & 0x8080808080808080ull) != 0) break;\n";
          for (int k = 0; k < 8; ++k) {
            out << "            block[block_n + " << k << "] = "
                << from_raw(f, "((w >> " + std::to_string(8 * k) + ") & 0x7F)") << ";\n";
          }
          out << "            block_n += 8;\n            p += 8;\n          }\n";
          out << "          if (p == run_end) break;\n";
        }
        gen_read_one(out, f, "          ", "run_end", "block");
        out << "          if (block_n == 64) {\n            " << m << ".insert(" << m
            << ".end(), block, block + 64);\n            block_n = 0;\n          }\n";
        out << "        }\n";
        out << "        " << m << ".insert(" << m << ".end(), block, block + block_n);\n";
        out << "        break;\n      }\n";
      }
    }
  }
  out << "      default:\n";
  if (d->field_count() > 0) {
    out << "        switch (tag >> 3) {\n";
    for (int i = 0; i < d->field_count(); ++i) out << "          case " << d->field(i)->number() << ":\n";
    out << "            return nullptr;  // a declared field with another wire type\n";
    out << "          default:\n            break;\n        }\n";
  }
  out << "        p = ::velmoran::protos::get_unknown(p, end, tag, unknown_);\n";
  out << "        if (p == nullptr) return nullptr;\n";
  out << "        break;\n    }\n  }\n  return p;\n}\n\n";

  // Clear.
  out << "void " << name << "::clear() {\n";
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    const std::string m = field_access(f);
    if (f->is_repeated() || f->type() == FD::TYPE_STRING || f->type() == FD::TYPE_BYTES) {
      out << "  " << m << ".clear();\n";
    } else if (f->type() == FD::TYPE_MESSAGE) {
      out << "  " << m << ".reset();\n";
    } else if (f->type() == FD::TYPE_ENUM) {
      out << "  " << m << " = static_cast<" << qenum(f->enum_type()) << ">(0);\n";
    } else if (f->type() == FD::TYPE_BOOL) {
      out << "  " << m << " = false;\n";
    } else {
      out << "  " << m << " = 0;\n";
    }
  }
  out << "  unknown_.clear();\n}\n\n";

  // Text form.
  out << "void " << name << "::render_text(::velmoran::protos::TextPrinter& p) const {\n";
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    const std::string m = field_access(f);
    const std::string label = "\"" + f->name() + "\"";
    auto print = [&](const std::string& v) -> std::string {
      switch (f->type()) {
        case FD::TYPE_MESSAGE: return "p.print_message(" + label + ", " + v + ");";
        case FD::TYPE_STRING:
        case FD::TYPE_BYTES: return "p.print_string(" + label + ", " + v + ".data(), " + v + ".size());";
        case FD::TYPE_BOOL: return "p.print_bool(" + label + ", " + v + ");";
        case FD::TYPE_FLOAT: return "p.print_float(" + label + ", " + v + ");";
        case FD::TYPE_DOUBLE: return "p.print_double(" + label + ", " + v + ");";
        case FD::TYPE_ENUM:
          return "p.print_enum(" + label + ", static_cast<std::int32_t>(" + v + "), " + qenum(f->enum_type()) +
                 "_name(" + v + "));";
        case FD::TYPE_UINT32:
        case FD::TYPE_UINT64:
        case FD::TYPE_FIXED32:
        case FD::TYPE_FIXED64: return "p.print_uint(" + label + ", " + v + ");";
        default: return "p.print_int(" + label + ", " + v + ");";
      }
    };
    if (f->is_repeated()) {
      out << "  for (const auto& e : " << m << ") " << print("e") << "\n";
    } else {
      const std::string v = f->type() == FD::TYPE_MESSAGE ? "*" + m : m;
      out << "  if (" << not_default(f, m) << ") " << print(v) << "\n";
    }
  }
  out << "  p.print_unknown(unknown_);\n}\n\n";

  out << "std::unique_ptr<::velmoran::protos::ProtoMessage> " << name << "::clone() const {\n";
  out << "  return std::make_unique<" << name << ">(*this);\n}\n\n";
  out << "bool " << name << "::equals(const ::velmoran::protos::ProtoMessage& other) const {\n";
  out << "  const auto* o = ::velmoran::protos::message_cast<" << name << ">(&other);\n";
  out << "  return o != nullptr && *this == *o;\n}\n\n";
}

std::string namespace_open(const std::string& ns) { return "namespace " + ns + " {\n"; }
std::string namespace_close(const std::string& ns) { return "}  // namespace " + ns + "\n"; }

std::string FileGenerator::header() const {
  std::ostringstream out;
  out << "#pragma once\n// Generated by protoc-gen-velmoran from " << file_->name() << ". Do not edit.\n";
  out << "#include <bit>\n#include <cstdint>\n#include <memory>\n#include <optional>\n#include <string>\n"
         "#include <string_view>\n#include <vector>\n\n";
  out << "#include \"modules/network/protos/message.h\"\n";
  out << "#include \"" << o_.include_prefix << "message_type.h\"\n";
  for (int i = 0; i < file_->dependency_count(); ++i) {
    out << "#include \"" << o_.include_prefix << strip_proto(file_->dependency(i)->name()) << ".msg.h\"\n";
  }
  out << "\n" << namespace_open(o_.ns) << "\n";
  const auto messages = file_messages(file_);
  for (const pb::Descriptor* d : messages) out << "class " << class_name(d) << ";\n";
  out << "\n";
  for (const pb::EnumDescriptor* e : file_enums(file_)) gen_enum(out, e);
  for (const pb::Descriptor* d : ordered_messages()) gen_class(out, d);
  out << namespace_close(o_.ns);
  return out.str();
}

std::string FileGenerator::source() const {
  std::ostringstream out;
  out << "// Generated by protoc-gen-velmoran from " << file_->name() << ". Do not edit.\n";
  out << "#include \"" << o_.include_prefix << strip_proto(file_->name()) << ".msg.h\"\n\n";
  out << namespace_open(o_.ns) << "\n";
  for (const pb::Descriptor* d : file_messages(file_)) gen_methods(out, d);
  out << namespace_close(o_.ns);
  return out.str();
}

bool write_file(pb::compiler::GeneratorContext* context, const std::string& name, const std::string& text) {
  std::unique_ptr<pb::io::ZeroCopyOutputStream> stream(context->Open(name));
  pb::io::Printer printer(stream.get(), '$');
  printer.WriteRaw(text.data(), static_cast<int>(text.size()));
  return !printer.failed();
}

}  // namespace

bool MessageGenerator::Generate(const pb::FileDescriptor* file, const std::string& parameter,
                                pb::compiler::GeneratorContext* context, std::string* error) const {
  return GenerateAll({file}, parameter, context, error);
}

bool MessageGenerator::GenerateAll(const std::vector<const pb::FileDescriptor*>& input, const std::string& parameter,
                                   pb::compiler::GeneratorContext* context, std::string* error) const {
  Options o;
  if (!parse_options(parameter, o, error)) return false;

  // Numbering: files in name order, messages in declaration order, nested right after the parent.
  std::vector<const pb::FileDescriptor*> files = input;
  std::sort(files.begin(), files.end(),
            [](const pb::FileDescriptor* a, const pb::FileDescriptor* b) { return a->name() < b->name(); });
  std::vector<const pb::Descriptor*> numbered;
  for (const pb::FileDescriptor* f : files) {
    for (const pb::Descriptor* d : file_messages(f)) numbered.push_back(d);
  }
  if (numbered.size() > 255) {
    *error = "more than 255 message types do not fit the one-byte type number";
    return false;
  }
  std::map<const pb::Descriptor*, std::string> type_names;
  std::set<std::string> used;
  for (const pb::Descriptor* d : numbered) {
    const std::string n = class_name(d);
    if (n == "None" || !used.insert(n).second) {
      *error = "message name clashes with another generated name: " + d->full_name();
      return false;
    }
    type_names[d] = n;
  }

  for (const pb::FileDescriptor* f : files) {
    FileGenerator gen(f, o, type_names);
    if (!gen.check(error)) return false;
    const std::string base = strip_proto(f->name());
    if (!write_file(context, base + ".msg.h", gen.header()) || !write_file(context, base + ".msg.cpp", gen.source())) {
      *error = "cannot write the generated files of " + f->name();
      return false;
    }
  }

  std::ostringstream h;
  h << "#pragma once\n// Generated by protoc-gen-velmoran. Do not edit.\n";
  h << "// The message type numbers: the type byte of every frame.\n";
  h << "#include <cstddef>\n#include <cstdint>\n#include <memory>\n#include <string_view>\n\n";
  h << "namespace velmoran::protos {\nclass ProtoMessage;\n}\n\n";
  h << namespace_open(o.ns) << "\n";
  h << "enum class MessageType : std::uint8_t {\n";
  for (std::size_t i = 0; i < numbered.size(); ++i) h << "  " << type_names[numbered[i]] << " = " << i << ",\n";
  h << "  None = " << numbered.size() << ",  // a frame that yields no message; never written into a frame\n};\n\n";
  h << "inline constexpr std::size_t kMessageTypeCount = " << numbered.size() << ";\n\n";
  h << "// The type of a type byte; None for a byte past the last type.\n";
  h << "constexpr MessageType message_type_from_byte(std::uint8_t b) {\n";
  h << "  return b < kMessageTypeCount ? static_cast<MessageType>(b) : MessageType::None;\n}\n\n";
  h << "// The type's name (nested types joined to their parent by '_'); \"None\" for None.\n";
  h << "std::string_view message_type_name(MessageType type);\n\n";
  h << "// A default record of the type; nullptr for None.\n";
  h << "std::unique_ptr<::velmoran::protos::ProtoMessage> new_message(MessageType type);\n\n";
  h << namespace_close(o.ns);

  std::ostringstream c;
  c << "// Generated by protoc-gen-velmoran. Do not edit.\n";
  c << "#include \"" << o.include_prefix << "message_type.h\"\n\n#include <array>\n\n";
  for (const pb::FileDescriptor* f : files) {
    c << "#include \"" << o.include_prefix << strip_proto(f->name()) << ".msg.h\"\n";
  }
  c << "\n" << namespace_open(o.ns) << "\nnamespace {\n\n";
  c << "constexpr std::array<std::string_view, " << numbered.size() + 1 << "> kNames = {\n";
  for (const pb::Descriptor* d : numbered) c << "    \"" << type_names[d] << "\",\n";
  c << "    \"None\",\n};\n\n}  // namespace\n\n";
  c << "std::string_view message_type_name(MessageType type) {\n";
  c << "  const auto i = static_cast<std::size_t>(type);\n";
  c << "  return i < kNames.size() ? kNames[i] : kNames.back();\n}\n\n";
  c << "std::unique_ptr<::velmoran::protos::ProtoMessage> new_message(MessageType type) {\n  switch (type) {\n";
  for (const pb::Descriptor* d : numbered) {
    c << "    case MessageType::" << type_names[d] << ": return std::make_unique<" << class_name(d) << ">();\n";
  }
  c << "    default: return nullptr;\n  }\n}\n\n";
  c << namespace_close(o.ns);

  if (!write_file(context, "message_type.h", h.str()) || !write_file(context, "message_type.cpp", c.str())) {
    *error = "cannot write the message type files";
    return false;
  }
  return true;
}

}  // namespace velmoran::tools
