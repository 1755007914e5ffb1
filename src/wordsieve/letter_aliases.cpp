#include "wordsieve/sources.h"

namespace velmoran::wordsieve {

// Each line: a base letter, then the look-alikes that stand for it, separated
// by single blanks. The lines for Cyrillic letters repeat the look-alikes of
// the Latin letter they resemble (those stay with the Latin line, which comes
// first) and add that Latin letter itself. Lines end with a blank and CR LF
// (the last one with nothing); reading trims them.
std::string_view letter_alias_source() {
  static constexpr std::string_view source =
      "a 4 @ À Á Â Ã Ä Å à á â ã ä å α Α \r\n"
      "b ß Β ฿ \r\n"
      "c ¢ ç Ç © \r\n"
      "d Ð ₫ \r\n"
      "e 3 £ € È É Ê Ë è é ê ë ε Ε Ξ Σ \r\n"
      "g 6 \r\n"
      "h Η \r\n"
      "k κ Κ \r\n"
      "i 1 | ! Ì Í Î Ï ì í î ï Ι \r\n"
      "m Μ \r\n"
      "n ñ Ñ η Ν Π \r\n"
      "o 0 Ò Ó Ô Õ Ö ò ó ô õ ö Ø ø θ ο σ Θ Ο Φ \r\n"
      "p ρ Ρ ₱ ℗ Þ þ \r\n"
      "r ® \r\n"
      "s 5 $ \r\n"
      "t τ Τ \r\n"
      "u Ù Ú Û Ü ù ú û ü μ υ \r\n"
      "v ν \r\n"
      "w ω ₩ \r\n"
      "x × χ Χ \r\n"
      "y ¥ Ý ý ÿ γ Υ \r\n"
      "z 2 Ζ \r\n"
      "а 4 @ À Á Â Ã Ä Å à á â ã ä å α Α a \r\n"
      "в ß Β ฿ \r\n"
      "е 3 £ € È É Ê Ë è é ê ë ε Ε Ξ Σ e \r\n"
      "к κ Κ k \r\n"
      "м Μ m \r\n"
      "п ñ Ñ η Ν Π n \r\n"
      "о 0 Ò Ó Ô Õ Ö ò ó ô õ ö Ø ø θ ο σ Θ Ο Φ o \r\n"
      "р ρ Ρ ₱ ℗ Þ þ p \r\n"
      "г ® r \r\n"
      "т τ Τ t \r\n"
      "и Ù Ú Û Ü ù ú û ü μ υ u \r\n"
      "ш ω ₩ w \r\n"
      "х × χ Χ x \r\n"
      "у ¥ Ý ý ÿ γ Υ y \r\n"
      "б 6";
  return source;
}

}  // namespace velmoran::wordsieve
