/*
 * Builds the filter dialog's filter text from its condition rows. MontaFiltro keeps the dataset's
 * own filter, cut at the marker by FiltrosOriginais, then appends the marker and the new
 * conditions. Running it again over its own output therefore replaces the old conditions instead
 * of stacking them. Each row is checked against its field's type and turned into a condition by
 * Condicao. The first error stops the build and returns no filter text.
 */
#include "jovlib/desktop/FiltroTexto.h"

#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace desktop {

// Order matters: the index is the operator number Condicao switches on and the dialog's combo box
// shows.
const std::array<const char*, 10> kOperadores = {
    "Igual",       "Diferente",      "Contém", "Não contém",     "Começa com",
    "Termina com", "Maior ou igual", "Maior",  "Menor ou igual", "Menor"};

namespace {

// Marks where the dialog's conditions begin; FiltrosOriginais cuts the text there.
const char* const kMarcador = " AND (3=3)";

const data::FieldDef* Campo(const data::FieldDefs& campos, const std::string& nome) {
  // Field names match without regard to case.
  for (const data::FieldDef& d : campos)
    if (rtl::SameText(d.Name, nome)) return &d;
  return nullptr;
}

// Text-like types get UPPER on both sides, making every comparison case-insensitive.
bool EhMaiusculo(data::FieldType t) {
  return t == data::FieldType::String || t == data::FieldType::FixedChar ||
         t == data::FieldType::Memo || t == data::FieldType::Blob;
}

bool EhNumero(data::FieldType t) {
  return t == data::FieldType::Integer || t == data::FieldType::LargeInt ||
         t == data::FieldType::Float || t == data::FieldType::Currency;
}

// The condition of a row inside its parentheses.
std::string Condicao(int operador, const std::string& c, const std::string& valor, bool upper) {
  // QuotedStr wraps the value in quotes and doubles any quote inside it, so a typed value stays
  // one literal.
  auto V = [&](const std::string& x) {
    std::string q = rtl::QuotedStr(x);
    return upper ? "UPPER(" + q + ")" : q;
  };
  const std::string C = upper ? "UPPER(" + c + ")" : c;
  switch (operador) {
    case 0:
      return C + " = " + V(valor);
    case 1:
      return C + " <> " + V(valor);
    case 2:
      return C + " LIKE " + V("%" + valor + "%");
    case 3:
      // NOT applies to the whole LIKE comparison.
      return "NOT " + C + " LIKE " + V("%" + valor + "%");
    case 4:
      return C + " LIKE " + V(valor + "%");
    case 5:
      return C + " LIKE " + V("%" + valor);
    case 6:
      return C + " >= " + V(valor);
    case 7:
      return C + " > " + V(valor);
    case 8:
      return C + " <= " + V(valor);
    // Operator 9 lands here; MontaFiltro already drops numbers outside 0 to 9.
    default:
      return C + " < " + V(valor);
  }
}

}  // namespace

int NumeroOperador(const std::string& nome) {
  for (size_t i = 0; i < kOperadores.size(); ++i)
    if (nome == kOperadores[i]) return static_cast<int>(i);
  return -1;
}

std::string FiltrosOriginais(const std::string& filtroAtual) {
  // A blank filter becomes (1=1) so the conditions always have something to join with AND.
  std::string f = rtl::Trim(filtroAtual).empty() ? "(1=1)" : filtroAtual;
  size_t p = f.find("AND (3=3)");
  // Also drops the space before the marker: "A AND (3=3) AND (x)" gives "A".
  if (p != std::string::npos) f = f.substr(0, p > 0 && f[p - 1] == ' ' ? p - 1 : p);
  return f;
}

ResultadoFiltro MontaFiltro(const data::FieldDefs& campos, const std::string& filtroAtual,
                            const std::vector<LinhaFiltro>& linhas) {
  ResultadoFiltro r;
  const std::string originais = FiltrosOriginais(filtroAtual);
  std::string condicoes;
  bool primeira = true;
  for (const LinhaFiltro& linha : linhas) {
    if (linha.Coluna.empty() || linha.Operador < 0 || linha.Operador > 9) continue;
    const data::FieldDef* def = Campo(campos, linha.FieldName);
    if (!def) continue;
    // Operators 2 to 5 build LIKE patterns and are refused for date and number fields.
    const bool textual = linha.Operador >= 2 && linha.Operador <= 5;
    // Time fields skip the date check and, not being numbers, are taken without any check.
    if (data::IsDateTimeType(def->DataType) && def->DataType != data::FieldType::Time) {
      rtl::TDateTime d;
      if (!rtl::TryStrToDate(linha.Valor, d)) return {"Data inválida.", {}, {}, {}};
      if (textual)
        return {
            "Operador inválido.\rOperadores \"Contém\", \"Não contém\", \"Começa com\" e "
            "\"Termina com\" inválidos para campos do tipo Data.",
            {},
            {},
            {}};
    } else if (EhNumero(def->DataType)) {
      double v;
      if (!rtl::TryStrToFloat(linha.Valor, v)) return {"Valor inválido.", {}, {}, {}};
      if (textual)
        return {
            "Operador inválido.\rOperadores \"Contém\", \"Não contém\", \"Começa com\" e "
            "\"Termina com\" inválidos para campos Numéricos.",
            {},
            {},
            {}};
    }
    // Recorded for every accepted row, even rows later joined by Ou.
    r.Campos.push_back("*" + linha.FieldName + "*");
    const std::string texto =
        Condicao(linha.Operador, linha.FieldName, linha.Valor, EhMaiusculo(def->DataType));
    if (primeira) {
      condicoes += "  (" + texto + ")";
    } else if (linha.Condicao == "Ou" && !condicoes.empty() && condicoes.back() == ')') {
      // Shares the parentheses of the condition before it.
      condicoes.pop_back();
      // The closing parenthesis is moved to the end: (A) followed by Ou B gives (A OR B), and a
      // later E C gives (A OR B) AND (C).
      condicoes += " OR " + texto + ")";
    } else {
      // A Condicao other than E gets no joining word here.
      condicoes += std::string(" ") + (linha.Condicao == "E" ? "AND" : "") + " (" + texto + ")";
    }
    primeira = false;
  }
  // No usable rows: the own filter alone, with Colunas left empty.
  if (condicoes.empty()) {
    r.Filtro = originais;
    return r;
  }
  // The first row's prefix puts two spaces before its parenthesis, as the tests expect.
  r.Filtro = originais + kMarcador + " AND " + condicoes;
  r.Colunas = r.Filtro;
  return r;
}

}  // namespace desktop
