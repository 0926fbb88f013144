#include "jovlib/planilha/Planilha.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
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

Planilha::Planilha(const std::vector<CelulaPosicionada>& celulas) {
  int l0 = INT_MAX, c0 = INT_MAX, l1 = 0, c1 = 0;
  for (const CelulaPosicionada& c : celulas) {
    if (c.Valor.Vazia()) continue;
    if (c.Linha < 1 || c.Linha > kMaxLinhas || c.Coluna < 1 || c.Coluna > kMaxColunas)
      throw ErroPlanilha("Célula fora dos limites de uma planilha: linha " +
                         std::to_string(c.Linha) + ", coluna " + std::to_string(c.Coluna));
    l0 = std::min(l0, c.Linha), c0 = std::min(c0, c.Coluna);
    l1 = std::max(l1, c.Linha), c1 = std::max(c1, c.Coluna);
  }
  if (l1 == 0) return;
  colunas_ = c1 - c0 + 1;
  linhas_.resize(l1 - l0 + 1);
  for (const CelulaPosicionada& c : celulas) {
    if (c.Valor.Vazia()) continue;
    std::vector<Celula>& linha = linhas_[c.Linha - l0];
    const size_t coluna = c.Coluna - c0;
    if (linha.size() <= coluna) linha.resize(coluna + 1);
    linha[coluna] = c.Valor;
  }
}

const Celula& Planilha::At(int linha, int coluna) const {
  static const Celula vazia;
  if (linha < 1 || linha > Linhas() || coluna < 1) return vazia;
  const std::vector<Celula>& l = linhas_[linha - 1];
  return static_cast<size_t>(coluna) > l.size() ? vazia : l[coluna - 1];
}

Planilha LePlanilha(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) throw ErroPlanilha("Não foi possível abrir a planilha " + arquivo);
  char assinatura[4] = {};
  f.read(assinatura, 4);
  if (std::equal(assinatura, assinatura + 4, "PK\x03\x04")) return LeXlsx(arquivo);
  if (std::equal(assinatura, assinatura + 4, "\xD0\xCF\x11\xE0")) return LeXls(arquivo);
  throw ErroPlanilha("O arquivo " + arquivo + " não é uma planilha .xlsx nem .xls");
}

}  // namespace planilha
