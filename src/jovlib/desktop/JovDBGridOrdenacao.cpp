// Sorting of the grid's dataset by title clicks.
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovDBGridHeader.h"
#include "rtl/Strings.h"

namespace desktop {

// Counts only non-blank names from 0 and compares them case-insensitively. Example: "A;;B" gives B
// the position 1.
int PosicaoNaLista(const std::string& lista, const std::string& campo) {
  int posicao = 0;
  for (const std::string& nome : rtl::Split(lista, ';')) {
    if (rtl::Trim(nome).empty()) continue;
    if (rtl::SameText(rtl::Trim(nome), campo)) return posicao;
    ++posicao;
  }
  return -1;
}

namespace {

// Rebuilds the list without blanks or the field, ending every name with ';'.
std::string Remove(const std::string& lista, const std::string& campo) {
  std::string out;
  for (const std::string& nome : rtl::Split(lista, ';'))
    if (!rtl::Trim(nome).empty() && !rtl::SameText(rtl::Trim(nome), campo)) out += nome + ";";
  return out;
}

}  // namespace

// With ctrl, the first click appends the field ascending, the second marks it descending, and the
// third removes the descending mark while the field stays in the key. Without ctrl, a different
// key becomes this field alone, ascending. If the key is already just this field, each click
// toggles descending: "A;" gives desc "A;", then "".
IndiceOrdenacao p_OrdenaIndice(IndiceOrdenacao atual, const std::string& campo, bool ctrl) {
  const std::string item = campo + ";";
  if (ctrl) {
    if (PosicaoNaLista(atual.Campos, campo) < 0)
      atual.Campos += item;
    else if (PosicaoNaLista(atual.Descendentes, campo) < 0)
      atual.Descendentes += item;
    else
      atual.Descendentes = Remove(atual.Descendentes, campo);
    return atual;
  }
  if (atual.Campos != item) return {item, ""};
  atual.Descendentes = atual.Descendentes.empty() ? item : "";
  return atual;
}

void TJovDBGrid::p_Ordena(int indice, bool ctrl) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  IndiceOrdenacao atual{ds->IndexFieldNames(), ds->IndexDescFields()};
  IndiceOrdenacao novo = p_OrdenaIndice(atual, ds->Fields(indice).FieldName(), ctrl);
  ds->SetIndexFieldNames(novo.Campos, novo.Descendentes);
  // After the key changes, the cursor returns to the first record, the grid refreshes and the
  // first row of the clicked column is selected.
  ds->First();
  Atualiza();
  setCurrentIndex(model_->index(0, indice));
}

void TJovDBGrid::LimparOrdenacao() {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  ds->SetIndexFieldNames("");
  Atualiza();
}

}  // namespace desktop
