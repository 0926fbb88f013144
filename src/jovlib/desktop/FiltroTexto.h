#pragma once
// The filter text of the filter dialog's condition rows.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "jovlib/data/FieldDef.h"

namespace desktop {

// One condition row.
struct LinhaFiltro {
  std::string Condicao = "E";  // "E" (and) or "Ou" (or): how it joins the rows before
  std::string Coluna;          // the column title chosen
  int Operador = 0;            // 0 to 9, -1 none
  std::string Valor;
  std::string FieldName;  // the field behind the title
};

// Operator names by number.
extern const std::array<const char*, 10> kOperadores;
// The number of an operator name, -1 when it is none.
int NumeroOperador(const std::string& nome);

// The dataset's own filter: its text ("(1=1)" when blank) up to the marker of the
// dialog's conditions.
std::string FiltrosOriginais(const std::string& filtroAtual);

struct ResultadoFiltro {
  std::string Erro;    // a message for the user; the filter is then not to be applied
  std::string Filtro;  // the dataset's new filter text
  std::optional<std::string> Colunas;  // the dialog's Colunas, when conditions were built
  std::vector<std::string> Campos;     // "*" + field + "*" per condition
};

// Rows without a column or an operator are skipped. Rows joined by "Ou" share one pair
// of parentheses with the condition before them; values are never rewritten.
ResultadoFiltro MontaFiltro(const data::FieldDefs& campos, const std::string& filtroAtual,
                            const std::vector<LinhaFiltro>& linhas);

}  // namespace desktop
