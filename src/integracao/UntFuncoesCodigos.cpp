/*
 * Computes check digits, splits lists, table suffixes and product keys, rounds currency and reads
 * ISO dates. Currency rounding converts a double to a 64-bit count of ten-thousandths under
 * round-to-nearest, then rounds that integer half to even at the requested power of ten. Check
 * digits read each position through the integer reader, so a non-digit raises. Positions follow
 * the 1-based rtl::Copy convention throughout.
 */
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "integracao/UntFuncoes.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

// The character at a 1-based position read as a digit; raises like the integer reading.
int DigitoEm(std::string_view texto, int posicao) {
  return rtl::StrToInt(rtl::Copy(texto, posicao, 1));
}

int DigitoVerificador(int soma) {
  // The outer modulo turns 10 into 0: a sum of 89 gives 1, and a sum of 90 gives 0.
  return (10 - soma % 10) % 10;
}

// Nearest integer, an exact half to the even one, whatever the FPU rounding mode.
double ArredondaParaPar(double x) {
  double piso = std::floor(x);
  double resto = x - piso;
  // Example: 2.5 gives 2 and 3.5 gives 4. For -2.5 the floor is -3, an odd number, so the result
  // is -2.
  if (resto > 0.5 || (resto == 0.5 && std::fmod(piso, 2.0) != 0)) return piso + 1;
  return piso;
}

// Currency keeps four decimals as a 64-bit count of ten-thousandths.
constexpr int kCasasMoeda = 4;

// Sets round-to-nearest for its lifetime and gives the caller's mode back.
class ArredondamentoProximo {
 public:
  ArredondamentoProximo() { std::fesetround(FE_TONEAREST); }
  ~ArredondamentoProximo() { std::fesetround(antes_); }
  ArredondamentoProximo(const ArredondamentoProximo&) = delete;
  ArredondamentoProximo& operator=(const ArredondamentoProximo&) = delete;

 private:
  // Member initialisers run before the constructor body, so this captures the caller's mode before
  // it is changed.
  int antes_ = std::fegetround();
};

int64_t ParaMoeda(double valor) {
  ArredondamentoProximo modo;
  double unidades = ArredondaParaPar(valor * 10000.0);
  const double limite = std::ldexp(1.0, 63);
  // The negated form also rejects NaN; 2^63 is the first value past the int64_t range.
  if (!(unidades >= -limite && unidades < limite))
    throw std::overflow_error("Currency value out of range");
  return static_cast<int64_t>(unidades);
}

int64_t PotenciaDez(int expoente) {
  int64_t p = 1;
  while (expoente-- > 0) p *= 10;
  return p;
}

}  // namespace

std::string DigitoEAN13(std::string_view Codigo) {
  int soma = 0;
  // Odd positions weigh 1 and even ones weigh 3. Extra characters of Codigo stay in front of the
  // appended digit.
  for (int i = 1; i <= 12; ++i) soma += DigitoEm(Codigo, i) * (i % 2 == 1 ? 1 : 3);
  return std::string(Codigo) + rtl::IntToStr(DigitoVerificador(soma));
}

std::string DigitoGTIN(std::string_view Codigo) {
  std::string codigo = rtl::Copy(rtl::Trim(Codigo), 1, 13);
  int soma = 0;
  int peso = 3;
  for (int i = rtl::Length(codigo); i >= 1; --i, peso = 4 - peso)
    soma += DigitoEm(codigo, i) * peso;
  return rtl::IntToStr(DigitoVerificador(soma));
}

std::vector<std::string> ListaValores(std::string_view Lista) {
  if (rtl::Trim(Lista).empty()) return {};
  return rtl::SplitCommaText(Lista);
}

std::string ListaAspas(std::string_view Lista) {
  std::string out;
  for (const std::string& item : ListaValores(Lista)) {
    if (!out.empty()) out += ',';
    out += rtl::QuotedStr(item);
  }
  return out;
}

std::string TiraSufixoEmpresa(std::string_view Texto) {
  int tamanho = rtl::Length(Texto);
  int numero;
  // Example: PA_ITEN_001 has length 11, an underscore at 8 and the number 1 at 9 to 11, so
  // characters 1 to 7 are kept.
  if (tamanho >= 4 && rtl::Copy(Texto, tamanho - 3, 1) == "_" &&
      rtl::TryStrToInt(rtl::Copy(Texto, tamanho - 2, 3), numero) && numero != 999)
    return rtl::Copy(Texto, 1, tamanho - 4);
  return std::string(Texto);
}

void SeparaCodigo(std::string_view Texto, std::string& Codigo, std::string& Cor,
                  std::string& Tamanho) {
  Cor = Tamanho = "0";
  std::size_t primeiro = Texto.find('-');
  // Without a hyphen, substr takes the whole text, and colour and size stay "0". A third hyphen
  // stays inside Tamanho: 1-2-3-4 gives size 3-4.
  Codigo = std::string(Texto.substr(0, primeiro));
  if (primeiro == std::string_view::npos) return;
  std::string_view resto = Texto.substr(primeiro + 1);
  std::size_t segundo = resto.find('-');
  Cor = std::string(resto.substr(0, segundo));
  if (segundo != std::string_view::npos) Tamanho = std::string(resto.substr(segundo + 1));
}

double ArredondaMoeda(double Valor, int Digitos) {
  int64_t unidades = ParaMoeda(Valor);
  int casas = Digitos + kCasasMoeda;  // power of ten of the step, in ten-thousandths
  // Digitos of -4 or less asks for a step no coarser than one ten-thousandth, so the stored value
  // is already exact.
  if (casas <= 0) return static_cast<double>(unidades) / 10000.0;
  // Every currency value is below half of 10^19: such steps round everything to zero.
  if (casas > std::numeric_limits<int64_t>::digits10) return 0.0;
  int64_t passo = PotenciaDez(casas);
  int64_t quociente = unidades / passo;
  int64_t resto = unidades % passo;
  int64_t dobroResto = 2 * (resto < 0 ? -resto : resto);
  // Example: 1.375 with Digitos -2 gives 13750 units, a step of 100, a quotient of 137 and a
  // remainder of 50. It is an exact half with an odd quotient, so 138 and the result is 1.38. With
  // 1.125 the quotient is 112, stays 112 and gives 1.12.
  if (dobroResto > passo || (dobroResto == passo && quociente % 2 != 0))
    quociente += unidades < 0 ? -1 : 1;
  double q = static_cast<double>(quociente);
  return Digitos >= 0 ? q * static_cast<double>(PotenciaDez(Digitos))
                      : q / static_cast<double>(PotenciaDez(-Digitos));
}

rtl::TDateTime DataISO(std::string_view Texto) {
  int ano, mes, dia;
  rtl::DecodeDate(rtl::Date(), ano, mes, dia);
  // Characters 1 to 4 give the year, 6 and 7 the month, and 9 and 10 the day; a part that does not
  // parse takes today's value.
  return rtl::EncodeDate(rtl::StrToIntDef(rtl::Copy(Texto, 1, 4), ano),
                         rtl::StrToIntDef(rtl::Copy(Texto, 6, 2), mes),
                         rtl::StrToIntDef(rtl::Copy(Texto, 9, 2), dia));
}

}  // namespace integracao
