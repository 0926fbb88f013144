/*
 * Turns positioned cell values into a sparse grid and opens spreadsheet files. The constructor
 * drops empty cells, finds the used range, sorts by row then column and keeps one cell per
 * position, so At can find any position by binary search. LePlanilha reads the file's first four
 * bytes and passes the already-open descriptor to the matching reader.
 */
#include "jovlib/planilha/Planilha.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace planilha {

std::string Celula::Texto(const rtl::FormatSettings& fs) const {
  switch (Tipo) {
    case TipoCelula::Vazia:
      return {};
    case TipoCelula::Texto:
      return Valor;
    case TipoCelula::Numero:
      return rtl::FloatToStr(Numero, fs);
    case TipoCelula::Data:
      return rtl::DateTimeToStr(Numero, fs);
  }
  return {};
}

double Celula::Real(const rtl::FormatSettings& fs) const {
  if (Tipo == TipoCelula::Numero || Tipo == TipoCelula::Data) return Numero;
  if (Vazia()) return 0;
  return rtl::StrToFloat(rtl::Trim(Valor), fs);
}

long long Celula::Inteiro(const rtl::FormatSettings& fs) const {
  return std::llround(Real(fs));
}

namespace {

bool Antes(const CelulaPosicionada& a, const CelulaPosicionada& b) {
  return a.Linha != b.Linha ? a.Linha < b.Linha : a.Coluna < b.Coluna;
}

}  // namespace

Planilha::Planilha(std::vector<CelulaPosicionada> celulas) : celulas_(std::move(celulas)) {
  // Empty cells are removed first, so they neither widen the used range nor take memory.
  std::erase_if(celulas_, [](const CelulaPosicionada& c) { return c.Valor.Vazia(); });
  if (celulas_.empty()) return;
  int l0 = INT_MAX, c0 = INT_MAX, l1 = 0, c1 = 0;
  for (const CelulaPosicionada& c : celulas_) {
    if (c.Linha < 1 || c.Linha > kMaxLinhas || c.Coluna < 1 || c.Coluna > kMaxColunas)
      throw ErroPlanilha("Célula fora dos limites de uma planilha: linha " +
                         std::to_string(c.Linha) + ", coluna " + std::to_string(c.Coluna));
    l0 = std::min(l0, c.Linha), c0 = std::min(c0, c.Coluna);
    l1 = std::max(l1, c.Linha), c1 = std::max(c1, c.Coluna);
  }
  // Example: cells only at B2 and F6 give linha0_=2, coluna0_=2, linhas_=5, colunas_=5.
  linha0_ = l0, coluna0_ = c0, linhas_ = l1 - l0 + 1, colunas_ = c1 - c0 + 1;
  // The sort is stable so that values at one position keep the order they were given, which the
  // pass below needs in order to keep the last one.
  if (!std::is_sorted(celulas_.begin(), celulas_.end(), Antes))
    std::stable_sort(celulas_.begin(), celulas_.end(), Antes);
  // One cell per position: the last one given.
  size_t n = 0;
  for (size_t i = 0; i < celulas_.size(); ++i) {
    // The last kept cell is not strictly before this one, so it has the same position; stepping
    // back lets this later value overwrite it (C3 "antes" then C3 "depois" leaves "depois").
    if (n > 0 && !Antes(celulas_[n - 1], celulas_[i]))
      --n;
    if (n != i) celulas_[n] = std::move(celulas_[i]);
    ++n;
  }
  celulas_.resize(n);
}

const Celula& Planilha::At(int linha, int coluna) const {
  static const Celula vazia;
  if (linha < 1 || linha > linhas_ || coluna < 1 || coluna > colunas_) return vazia;
  CelulaPosicionada alvo;
  // Position (1,1) of the used range is the sheet position (linha0_, coluna0_).
  alvo.Linha = linha0_ + linha - 1;
  alvo.Coluna = coluna0_ + coluna - 1;
  auto c = std::lower_bound(celulas_.begin(), celulas_.end(), alvo, Antes);
  // lower_bound gives the first cell not before the target; it is a match only when the target is
  // not before it either.
  return c != celulas_.end() && !Antes(alvo, *c) ? c->Valor : vazia;
}

rtl::UniqueFd AbrePlanilha(const std::string& arquivo) {
  rtl::UniqueFd fd = rtl::OpenFileToRead(arquivo);
  if (!fd)
    throw ErroPlanilha("Não foi possível abrir a planilha " + arquivo + ": " +
                       rtl::FileErrorText(errno));
  return fd;
}

Planilha LeXlsx(const std::string& arquivo) {
  return LeXlsx(arquivo, AbrePlanilha(arquivo));
}

Planilha LeXls(const std::string& arquivo) {
  return LeXls(arquivo, AbrePlanilha(arquivo));
}

Planilha LePlanilha(const std::string& arquivo) {
  rtl::UniqueFd fd = AbrePlanilha(arquivo);
  char assinatura[4] = {};
  // pread at offset 0 leaves the descriptor's offset untouched for the reader; a file under four
  // bytes leaves zeros that match neither signature.
  if (::pread(fd.Get(), assinatura, sizeof assinatura, 0) < 0)
    throw ErroPlanilha("Não foi possível ler a planilha " + arquivo + ": " + std::strerror(errno));
  if (std::equal(assinatura, assinatura + 4, "PK\x03\x04")) return LeXlsx(arquivo, std::move(fd));
  if (std::equal(assinatura, assinatura + 4, "\xD0\xCF\x11\xE0")) return LeXls(arquivo, fd);
  throw ErroPlanilha("O arquivo " + arquivo + " não é uma planilha .xlsx nem .xls");
}

}  // namespace planilha
