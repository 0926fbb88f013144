/*
 * Keeps a LinhaCDS row as a flat list of cells, each found by column name without regard to case.
 * The setters create a cell or overwrite one in place, and the getters read values back with
 * defaults for missing columns. Confere lets a caller check a dataset's columns before Aplica
 * writes the cells into it.
 */
#include "plataformas/kit/PedidoMapeado.h"

#include "jovlib/data/DataSet.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace plataformas {

// Setting a column again overwrites its type too, so Texto then Numero on one column leaves one
// cell, now a number; a new column is appended with empty text and zero.
LinhaCDS::Celula& LinhaCDS::Celula_(std::string_view coluna, Tipo tipo) {
  for (Celula& c : celulas_)
    if (rtl::SameText(c.coluna, coluna)) {
      c.tipo = tipo;
      return c;
    }
  celulas_.push_back({std::string(coluna), tipo, {}, 0});
  return celulas_.back();
}

const LinhaCDS::Celula* LinhaCDS::Procura(std::string_view coluna) const {
  for (const Celula& c : celulas_)
    if (rtl::SameText(c.coluna, coluna)) return &c;
  return nullptr;
}

void LinhaCDS::Texto(std::string_view coluna, std::string valor) {
  Celula_(coluna, Tipo::Texto).texto = std::move(valor);
}

void LinhaCDS::Numero(std::string_view coluna, double valor) {
  Celula_(coluna, Tipo::Numero).numero = valor;
}

void LinhaCDS::Data(std::string_view coluna, rtl::TDateTime valor) {
  // A date is kept in the numeric slot, which is how DataDe can simply read NumeroDe.
  Celula_(coluna, Tipo::Data).numero = valor;
}

std::string LinhaCDS::TextoDe(std::string_view coluna) const {
  const Celula* c = Procura(coluna);
  if (c == nullptr) return "";
  return c->tipo == Tipo::Texto ? c->texto : rtl::FloatToStr(c->numero);
}

double LinhaCDS::NumeroDe(std::string_view coluna) const {
  const Celula* c = Procura(coluna);
  // A text cell reads as 0; its text is never parsed.
  return c == nullptr || c->tipo == Tipo::Texto ? 0 : c->numero;
}

rtl::TDateTime LinhaCDS::DataDe(std::string_view coluna) const {
  return NumeroDe(coluna);
}

void LinhaCDS::Confere(const data::DataSet& ds) const {
  for (const Celula& c : celulas_)
    if (ds.FindField(c.coluna) == nullptr)
      throw rtl::Exception("Campo " + c.coluna + " não existe em " + ds.Name());
}

void LinhaCDS::Aplica(data::DataSet& ds) const {
  // Cells are written in the order their columns were first set.
  for (const Celula& c : celulas_) {
    data::Field& f = ds.FieldByName(c.coluna);
    switch (c.tipo) {
      case Tipo::Texto: f.SetAsString(c.texto); break;
      case Tipo::Numero: f.SetAsFloat(c.numero); break;
      case Tipo::Data: f.SetAsDateTime(c.numero); break;
    }
  }
}

}  // namespace plataformas
