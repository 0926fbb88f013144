#include "plataformas/tray/TextoRico.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

namespace tray {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
const char32_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t DeCp1252(unsigned char c) {
  // Bytes below 0x80 and from 0xA0 keep their value as the code point; gaps in the table become
  // '?'.
  if (c >= 0x80 && c <= 0x9F) return kCp1252[c - 0x80] ? kCp1252[c - 0x80] : U'?';
  return c;
}

// Standard UTF-8 encoding: U+00E9 gives 0xC3 0xA9.
void Utf8(std::string& saida, char32_t c) {
  if (c < 0x80) {
    saida += static_cast<char>(c);
  } else if (c < 0x800) {
    saida += static_cast<char>(0xC0 | (c >> 6));
    saida += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    saida += static_cast<char>(0xE0 | (c >> 12));
    saida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    saida += static_cast<char>(0xF0 | (c >> 18));
    saida += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    saida += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Groups whose content is not text.
const std::set<std::string, std::less<>> kDestinos = {
    "fonttbl",   "colortbl",     "stylesheet",        "info",    "pict",      "header",
    "footer",    "headerl",      "headerr",           "footerl", "footerr",   "object",
    "themedata", "listtable",    "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
    "datastore", "latentstyles", "fldinst",           "filetbl", "revtbl",    "pntext",
    "pntxta",    "pntxtb"};

struct Estado {
  bool ignora = false;
  int uc = 1;  // characters that stand in for the last \uN
};

class Leitor {
 public:
  explicit Leitor(std::string_view rtf) : rtf_(rtf) {}

  std::string Texto() {
    std::vector<Estado> pilha{Estado{}};
    while (i_ < rtf_.size()) {
      const char c = rtf_[i_++];
      if (c == '{') {
        pilha.push_back(pilha.back());
      } else if (c == '}') {
        // The bottom state is never popped, so an extra '}' cannot empty the stack.
        if (pilha.size() > 1) pilha.pop_back();
        // A group's end cancels any fallback still pending.
        pular_ = 0;
      } else if (c == '\\') {
        Controle(pilha.back());
      } else if (c == '\r' || c == '\n') {
        // line breaks of the file are not text
      } else {
        Caractere(pilha.back(), static_cast<unsigned char>(c));
      }
    }
    // "{\rtf1 Oi\par}" yields "Oi", not "Oi\r\n".
    while (saida_.size() >= 2 && saida_.compare(saida_.size() - 2, 2, "\r\n") == 0)
      saida_.resize(saida_.size() - 2);
    return saida_;
  }

 private:
  void Emite(const Estado& e, char32_t c) {
    if (pular_ > 0) {
      --pular_;
      return;
    }
    if (!e.ignora) Utf8(saida_, c);
  }
  void Caractere(const Estado& e, unsigned char c) { Emite(e, DeCp1252(c)); }
  void Quebra(const Estado& e) {
    pular_ = 0;
    if (!e.ignora) saida_ += "\r\n";
  }

  void Controle(Estado& e) {
    // A backslash as the last byte is dropped.
    if (i_ >= rtf_.size()) return;
    const char c = rtf_[i_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++i_;
      Simbolo(e, c);
      return;
    }
    std::string palavra;
    while (i_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[i_])))
      palavra += rtf_[i_++];
    bool temNumero = false, negativo = false;
    long numero = 0;
    if (i_ < rtf_.size() && rtf_[i_] == '-') {
      negativo = true;
      ++i_;
    }
    while (i_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[i_]))) {
      temNumero = true;
      // Digits past about a million are read but no longer added, so a long run cannot overflow.
      if (numero < 1000000) numero = numero * 10 + (rtf_[i_] - '0');
      ++i_;
    }
    if (negativo) numero = -numero;
    if (i_ < rtf_.size() && rtf_[i_] == ' ') ++i_;  // the delimiter belongs to the word
    Palavra(e, palavra, temNumero, numero);
  }

  void Simbolo(Estado& e, char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Caractere(e, static_cast<unsigned char>(c));
        break;
      case '\'': {
        // A truncated \' consumes the rest of the input.
        if (i_ + 2 > rtf_.size()) {
          i_ = rtf_.size();
          return;
        }
        const std::string hex(rtf_.substr(i_, 2));
        i_ += 2;
        char* fim = nullptr;
        const long byte = std::strtol(hex.c_str(), &fim, 16);
        // Only two valid hex digits produce a byte; anything else is skipped.
        if (fim == hex.c_str() + 2) Caractere(e, static_cast<unsigned char>(byte));
        break;
      }
      case '*':
        // "\*" hides the rest of its group.
        e.ignora = true;
        break;
      case '~':
        Emite(e, U'\u00A0');
        break;
      case '_':
        Emite(e, U'-');
        break;
      case '\r':
      case '\n':
        Quebra(e);
        break;
      default:
        break;  // "\-" optional hyphen and the like
    }
  }

  void Palavra(Estado& e, const std::string& p, bool temNumero, long n) {
    if (kDestinos.count(p)) {
      e.ignora = true;
    } else if (p == "par" || p == "line" || p == "sect" || p == "page") {
      Quebra(e);
    } else if (p == "tab") {
      Emite(e, U'\t');
    } else if (p == "uc" && temNumero) {
      e.uc = static_cast<int>(n);
    } else if (p == "u" && temNumero) {
      Unicode(e, n < 0 ? n + 65536 : n);
    } else if (p == "emdash") {
      Emite(e, U'\u2014');
    } else if (p == "endash") {
      Emite(e, U'\u2013');
    } else if (p == "bullet") {
      Emite(e, U'\u2022');
    } else if (p == "lquote") {
      Emite(e, U'\u2018');
    } else if (p == "rquote") {
      Emite(e, U'\u2019');
    } else if (p == "ldblquote") {
      Emite(e, U'\u201C');
    } else if (p == "rdblquote") {
      Emite(e, U'\u201D');
    }
  }

  void Unicode(const Estado& e, long codigo) {
    pular_ = 0;
    char32_t c = static_cast<char32_t>(codigo);
    // A high surrogate is held until its low half arrives; both are then emitted as one code
    // point.
    if (c >= 0xD800 && c <= 0xDBFF) {
      alto_ = c;
    } else if (c >= 0xDC00 && c <= 0xDFFF && alto_) {
      Emite(e, 0x10000 + ((alto_ - 0xD800) << 10) + (c - 0xDC00));
      alto_ = 0;
    } else {
      Emite(e, c);
    }
    pular_ = e.uc;
  }

  std::string_view rtf_;
  std::size_t i_ = 0;
  int pular_ = 0;  // fallback characters still to drop after \uN
  char32_t alto_ = 0;
  std::string saida_;
};

}  // namespace

std::string TextoDoRTF(std::string_view rtf) {
  if (rtf.substr(0, 5) != "{\\rtf") return std::string(rtf);
  return Leitor(rtf).Texto();
}

}  // namespace tray
