/*
 * Turns a form body into the values of a record, or into the status and text of a refusal. The
 * body is split at "&" and "=" while still escaped, and only then is each piece unescaped and its
 * UTF-8 repaired, so an escaped separator stays part of its name or value. Field names are matched
 * after that decoding.
 */
#include "web_server/form.h"

namespace velmoran::web_server {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Returns -1 for anything but a hex digit, so callers can test a character and convert it with the
// same function.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string unescape(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      // "%2B" gives 2 * 16 + 11 = 43, a literal "+"; it is appended directly and so never becomes
      // a space.
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// A one-pass state machine: needed is how many continuation bytes the lead byte calls for, seen
// how many have come, and lower and upper bound the next one.
std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t start = 0;
  int needed = 0;
  int seen = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (byte <= 0x7F) {
        out += static_cast<char>(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // Some lead bytes narrow the range of the second byte only, which shuts out overlong
        // forms, surrogates and values past U+10FFFF. E0 80 fails here because 80 is below A0.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        out += kReplacement;
      }
      start = i;
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence so far is replaced and this byte starts afresh.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out += kReplacement;
      // Undoes the loop's step so the byte is read again as a possible lead: E2 82 41 gives one
      // U+FFFD and then "A".
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      out.append(bytes.substr(start, i + 1 - start));
      needed = seen = 0;
    }
  }
  // The text ended inside a sequence, which counts as one invalid part.
  if (needed != 0) out += kReplacement;
  return out;
}

namespace {

std::string decode(std::string_view text) { return replace_invalid_utf8(unescape(text)); }

Unexpected<FormRejection> unprocessable(const FormRecord& record, std::string_view error, std::string_view field) {
  std::string body = "Failed to deserialize query string. Expected something of type `";
  body += record.type_name;
  body += "`. Error: ";
  body += error;
  body += " `";
  body += field;
  body += '`';
  return {FormRejection{422, std::move(body)}};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_urlencoded(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view segment = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (segment.empty()) continue;
    const std::size_t eq = segment.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(decode(segment), std::string());
    } else {
      // Only the first "=" separates, so "a=b=c" is the name "a" with the value "b=c".
      pairs.emplace_back(decode(segment.substr(0, eq)), decode(segment.substr(eq + 1)));
    }
  }
  return pairs;
}

Expected<FormValues, FormRejection> read_form(std::optional<std::string_view> content_type, std::string_view body,
                                              const FormRecord& record, std::optional<std::string_view> body_error) {
  // A prefix test, so parameters such as "; charset=utf-8" may follow the type.
  if (!content_type || !content_type->starts_with(kFormContentType)) {
    return Unexpected<FormRejection>{
        FormRejection{415, "Form requests must have `Content-Type: x-www-form-urlencoded`"}};
  }
  if (body_error) {
    return Unexpected<FormRejection>{
        FormRejection{400, "Failed to buffer the request body: " + std::string(*body_error)}};
  }
  FormValues values(record.fields.size());
  for (auto& [name, value] : parse_urlencoded(body)) {
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      if (record.fields[i].name != name) continue;
      // An empty value counts as given: "a=&a=1" is a duplicate, and "a=" satisfies a required
      // field.
      if (values[i]) return unprocessable(record, "duplicate field", name);
      values[i] = std::move(value);
      break;
    }
  }
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    if (record.fields[i].required && !values[i]) return unprocessable(record, "missing field", record.fields[i].name);
  }
  return values;
}

}  // namespace velmoran::web_server
