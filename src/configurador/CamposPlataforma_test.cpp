/*
 * Checks how the first tab is laid out for each platform. Each test picks a platform by its index
 * in cbComunicacoes and calls AjustaCamposPlataforma. The main test then turns the tab into one
 * line of text with Descreve and compares it with an expected line per index. The other tests
 * check that state left by one platform is undone by the next: the port's place, the third page's
 * name and the masking of the user edit.
 */
#include "configurador/CamposPlataforma.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "configurador/TfmConfiguraEC.h"

namespace {

// The first tab as a person reads it: the access rows top to bottom with their captions,
// the enabled export boxes, and the other switches.
std::string Descreve(TfmConfiguraEC& j) {
  // Pairs a caption with the field beside it; nome is the word the snapshot shows for that field.
  struct Linha {
    QLabel* legenda;
    QWidget* campo;
    const char* nome;
  };
  std::vector<std::pair<int, std::string>> linhas;
  auto visivel = [](QWidget* w) { return !w->isHidden(); };
  // lblUsuario is paired with EdtSenha too, because some platforms put the password edit in row 2
  // next to the user caption (as in "2:Token=senha").
  for (Linha l :
       {Linha{j.lblUsuario, j.EdtUsuario, "usuario"}, Linha{j.lblUsuario, j.EdtSenha, "senha"},
        Linha{j.lblSenha, j.EdtSenha, "senha"}, Linha{j.lblCodAut, j.edtCodAut, "codigo"},
        Linha{j.lblToken, j.edtToken, "token"}, Linha{j.lblEmpresa, j.cbEmpresa, "empresa"}}) {
    // isHidden is used rather than isVisible because the window is never shown here, so isVisible
    // would be false for every widget. A pair counts only when both widgets are shown and share
    // the same y.
    if (!visivel(l.campo) || !visivel(l.legenda) || l.legenda->y() != l.campo->y()) continue;
    // The row number comes from the field's y, using the LinhaY steps (22, then 27 per row); for
    // example y = 76 gives (76 - 22) / 27 + 1 = 3.
    int linha = (l.campo->y() - LinhaY(1)) / (LinhaY(2) - LinhaY(1)) + 1;
    std::string texto =
        std::to_string(linha) + ":" + l.legenda->text().toStdString() + "=" + l.nome;
    // The same row, caption and field reached through two pairs is listed once.
    bool repetida = false;
    for (auto& [n, t] : linhas) repetida = repetida || t == texto;
    if (!repetida) linhas.emplace_back(linha, texto);
  }
  // Sorting by row number lists the rows top to bottom, whatever order the pairs were checked in.
  std::sort(linhas.begin(), linhas.end());
  std::string s;
  for (auto& [n, t] : linhas) s += t + " ";
  // The "|" marks separate the rows, the enabled export boxes and the switches, so a tab with
  // nothing shown still reads "| |".
  s += "|";
  for (int i = 0; i < exQuantidade; ++i)
    if (j.cbExporta[i]->isEnabled() && i != exSalvarExcecao)
      s += " " + j.cbExporta[i]->text().toStdString();
  s += " |";
  if (visivel(j.edtPorta))
    s += " porta:" + j.lblPorta->text().toStdString() + "@" + std::to_string(j.edtPorta->width());
  if (visivel(j.btnSolAut)) s += " botao:" + j.btnSolAut->text().toStdString();
  if (visivel(j.cbCertSSL)) s += " ssl";
  if (!j.edtStatusPed->isEnabled()) s += " statusOff";
  // botaoOff is reported only while the status edit is enabled, so a line never has both statusOff
  // and botaoOff.
  if (j.edtStatusPed->isEnabled() && !j.btnBuscarStatus->isEnabled()) s += " botaoOff";
  // "esquerda" means the status edit is at the import column's design x of 360.
  if (j.edtStatusPed->x() == kColunaImportaX) s += " esquerda";
  if (j.edtProxyEndereco->isEnabled()) s += " proxy";
  if (j.edtTipoCliente->isEnabled()) s += " tipoCliente";
  if (j.edtVencBoleto->isEnabled()) s += " vencBoleto";
  if (j.cbIdPlataforma->isEnabled()) s += " idPlataforma";
  // Page 7 of PCConfigura is the deletion tab; in the expected lines it is visible only for index
  // 1.
  if (j.PCConfigura->isTabVisible(7)) s += " excluir";
  return s;
}

}  // namespace

// esperado[p] is the expected snapshot for combo index p, one entry for each of the 22 platforms.
TEST(CamposPlataforma, EveryPlatformLaysOutItsAccessFields) {
  // clang-format off
  const char* const esperado[22] = {
      "2:Token=senha 3:Empresa=empresa | Produtos Cores/Tamanhos Clientes Alterar Descrição Produtos Rastreamento Atualiza MVA | esquerda proxy tipoCliente",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Cores/Tamanhos Clientes Rastreamento | botaoOff excluir",
      "2:Usuário=usuario 3:Senha=senha | Produtos Cores/Tamanhos Alterar Descrição Produtos | porta:Porta@78 statusOff",
      "2:Token Company=usuario 3:Token Application=senha 4:Empresa=empresa | Produtos Cores/Tamanhos Clientes Rastreamento Tabelas de Preços Categorias Condições de Pagamentos Formas de Pagamentos | statusOff proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Cores/Tamanhos Rastreamento | statusOff proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos | statusOff proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Autorização=codigo 5:Token=token 6:Empresa=empresa | Produtos Cores/Tamanhos Tabelas de Preços | botao:Sol. Autorização statusOff proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Materiais Cores/Tamanhos Alterar Descrição Produtos Rastreamento OBS. Produto Categorias | ssl esquerda proxy",
      "2:Usuário=usuario 3:Senha=senha | Produtos Cores/Tamanhos Alterar Descrição Produtos Rastreamento | porta:Porta@78 statusOff",
      "2:Consumer Key=usuario 3:Consumer Secret=senha 4:Autorização=codigo 5:Token=token 6:Empresa=empresa | Produtos Alterar Descrição Produtos Rastreamento Tabelas de Preços OBS. Produto Categorias Marca Produto | botao:Gerar Token esquerda proxy vencBoleto",
      "2:API Key=usuario 3:Empresa=empresa | Produtos | esquerda proxy",
      "2:Chave API=usuario 3:Chave APL=senha 4:Empresa=empresa | Produtos Cores/Tamanhos Alterar Descrição Produtos | esquerda proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Cores/Tamanhos Alterar Descrição Produtos Rastreamento Tabelas de Preços | botaoOff proxy idPlataforma",
      "2:API Key=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Cores/Tamanhos Alterar Descrição Produtos Rastreamento | esquerda proxy",
      "2:AppKey=usuario 3:AppToken=senha 4:Empresa=empresa | Produtos Rastreamento Categorias Marca Produto | esquerda proxy",
      "2:AppKey=usuario 3:Empresa=empresa | Produtos Alterar Descrição Produtos Rastreamento Categorias Marca Produto | esquerda proxy",
      "2:Token=usuario 3:Empresa=empresa | Produtos Rastreamento | esquerda proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Rastreamento | statusOff proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Rastreamento Categorias | esquerda proxy",
      "2:Usuário=usuario 3:Senha=senha 4:Empresa=empresa | Produtos Rastreamento Tabelas de Preços | proxy",
      "2:Token:=usuario 3:Empresa=empresa | Produtos Cores/Tamanhos Alterar Descrição Produtos Rastreamento | botaoOff proxy",
      "2:ClientSecret=usuario 3:Autorização=codigo 4:Token=token 5:Empresa=empresa | Produtos Alterar Descrição Produtos Categorias | porta:ClientID@52 botao:Gerar Token",
  };
  // clang-format on
  TfmConfiguraEC j;
  for (int p = 0; p < 22; ++p) {
    j.cbComunicacoes->setCurrentIndex(p);
    j.AjustaCamposPlataforma();
    EXPECT_EQ(Descreve(j), esperado[p])
        << p << " " << j.cbComunicacoes->currentText().toStdString();
  }
  // With no platform chosen (index -1), every access row, export box and switch is off.
  j.cbComunicacoes->setCurrentIndex(-1);
  j.AjustaCamposPlataforma();
  EXPECT_EQ(Descreve(j), "| |");
}

// The platform at kNuvemShop moves the port edit into row 2. The next platform must give back the
// caption "Porta" and the row-1 place, at width 78 and height 22.
TEST(CamposPlataforma, NuvemShopThenFenwaGivesThePortBackItsPlace) {
  TfmConfiguraEC j;
  j.cbComunicacoes->setCurrentIndex(kNuvemShop);
  j.AjustaCamposPlataforma();
  EXPECT_EQ(j.edtPorta->y(), LinhaY(2));
  j.cbComunicacoes->setCurrentIndex(2);
  j.AjustaCamposPlataforma();
  EXPECT_EQ(j.lblPorta->text(), "Porta");
  EXPECT_EQ(j.edtPorta->geometry(), QRect(kPortaX, LinhaY(1), kPortaW, 22));
  EXPECT_EQ(j.lblPorta->y(), LinhaY(1));
}

// The materials box is checked before the adjustment, so index 7 renames the third page of
// PCOutras and its group box. Index 13 must bring back "Coleções".
TEST(CamposPlataforma, WooCommerceWithMaterialsNamesTheThirdPageGroups) {
  TfmConfiguraEC j;
  j.cbComunicacoes->setCurrentIndex(7);
  j.cbExporta[exMateriais]->setChecked(true);
  j.AjustaCamposPlataforma();
  EXPECT_EQ(j.PCOutras->tabText(2), "Grupos");
  EXPECT_EQ(j.gbColecoesSel->title(), "Grupos Selecionados");
  j.cbComunicacoes->setCurrentIndex(13);
  j.AjustaCamposPlataforma();
  EXPECT_EQ(j.PCOutras->tabText(2), "Coleções");
}

// Indexes 10, 16 and 21 must mask the user edit. Index 1 comes last, so it checks that the masking
// is undone. The password, token and code edits stay masked after all four.
TEST(CamposPlataforma, SecretsAreMasked) {
  TfmConfiguraEC j;
  for (int p : {10, 16, 21, 1}) {
    j.cbComunicacoes->setCurrentIndex(p);
    j.AjustaCamposPlataforma();
    EXPECT_EQ(j.EdtUsuario->echoMode() == QLineEdit::Normal, p == 1) << p;
  }
  for (QLineEdit* e : {j.EdtSenha, j.edtToken, j.edtCodAut})
    EXPECT_NE(e->echoMode(), QLineEdit::Normal);
}
