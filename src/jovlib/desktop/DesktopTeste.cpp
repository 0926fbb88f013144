/*
 * Supplies the desktop tests' shared setup. The test program's main builds the one QApplication on
 * the offscreen platform, and GaranteAplicacao stops the run if a test finds none.
 * GravadorMensagens swaps the message display for a recorder for its own lifetime. Produtos builds
 * a five-row product dataset positioned on its first record.
 */
#include "jovlib/desktop/DesktopTeste.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>

#include "rtl/DateTime.h"

namespace desktop::teste {

void GaranteAplicacao() {
  // Aborts the whole run, since Qt widgets cannot be built without the application.
  if (!QApplication::instance()) std::abort();  // main makes it
}

GravadorMensagens::GravadorMensagens(bool resposta) {
  // Questions get resposta and plain messages true; the lambda holds this, so messages go into
  // this object's list.
  SetExibidorMensagens([this, resposta](QWidget*, const Mensagem& m, bool pergunta) {
    Mensagens.push_back(m);
    return pergunta ? resposta : true;
  });
}

GravadorMensagens::~GravadorMensagens() {
  // Installs an empty function when the recorder ends, so messages stop going into a destroyed
  // object.
  SetExibidorMensagens({});
}

std::unique_ptr<data::ClientDataSet> Produtos() {
  auto cds = std::make_unique<data::ClientDataSet>("CDSProdutos");
  cds->FieldDefs() = {
      {"CODIGO", data::FieldType::String, 10}, {"DESCRICAO", data::FieldType::String, 40},
      {"PRECO", data::FieldType::Float},       {"CADASTRO", data::FieldType::Date},
      {"ATIVO", data::FieldType::String, 1},   {"OBS", data::FieldType::Memo}};
  cds->CreateDataSet();
  struct Linha {
    const char* codigo;
    const char* descricao;
    double preco;
    int dia;
    const char* ativo;
    const char* obs;
  };
  // Each row has its own dia, so date filters can split them; two rows have an empty OBS.
  const Linha linhas[] = {{"1001", "Camiseta Básica", 49.9, 3, "S", "Algodão"},
                          {"2001", "Calça Jeans", 159.5, 1, "N", ""},
                          {"3001", "Boné Aba Reta", 39, 5, "S", "Ajustável"},
                          {"4001", "Meia Cano Alto", 12.75, 2, "S", ""},
                          {"5001", "Jaqueta Corta-Vento", 289, 4, "N", "Impermeável"}};
  for (const Linha& l : linhas) {
    cds->Append();
    cds->FieldByName("CODIGO").SetAsString(l.codigo);
    cds->FieldByName("DESCRICAO").SetAsString(l.descricao);
    cds->FieldByName("PRECO").SetAsFloat(l.preco);
    cds->FieldByName("CADASTRO").SetAsDateTime(rtl::EncodeDate(2024, 1, l.dia));
    cds->FieldByName("ATIVO").SetAsString(l.ativo);
    cds->FieldByName("OBS").SetAsString(l.obs);
    cds->Post();
  }
  // Leaves the cursor on the first record, as after opening.
  cds->First();
  return cds;
}

}  // namespace desktop::teste

// The application lives on main's stack, so it ends before the program's statics.
int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Test mode points Qt's standard locations at test folders, away from the user's own.
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
