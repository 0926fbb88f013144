// Laying out the first tab for the chosen platform.
#include "configurador/CamposPlataforma.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "jovlib/desktop/JovDateEdit.h"

namespace {
using C = CaixaExporta;
}

// clang-format off
const LayoutPlataforma kPlataformas[22] = {
    {.nome = "Flexy", .linha2 = "Token", .linha3 = nullptr, .linhaEmpresa = 3,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exClientes, C::exAlteraDescricao, C::exRastreamento, C::exMVA},
     .senhaNaLinha2 = true, .esquerda = true, .proxy = true, .tipoCliente = true},
    {.nome = "Magento (Bis2Bis)", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exClientes, C::exRastreamento}, .botaoStatusOff = true},
    {.nome = "Magento (Fenwa)", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 0,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exAlteraDescricao}, .porta = true, .statusOff = true},
    {.nome = "Mercos (Meus Pedidos)", .linha2 = "Token Company", .linha3 = "Token Application", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exClientes, C::exCategorias, C::exCondicaoPag, C::exFormaPag, C::exRastreamento, C::exTabelasPrecos},
     .statusOff = true, .proxy = true},
    {.nome = "QCommerce", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exRastreamento}, .statusOff = true, .proxy = true},
    {.nome = "Inovasse", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos}, .statusOff = true, .proxy = true},
    {.nome = "Varejo Online", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 6,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exTabelasPrecos}, .botao = "Sol. Autorização",
     .statusOff = true, .proxy = true},
    {.nome = "WooCommerce", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exMateriais, C::exCoresTamanhos, C::exAlteraDescricao, C::exOBSProduto, C::exCategorias, C::exRastreamento},
     .ssl = true, .esquerda = true, .proxy = true},
    {.nome = "Magento (Híbrido)", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 0,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exAlteraDescricao, C::exRastreamento}, .porta = true, .statusOff = true},
    {.nome = "E-Tray", .linha2 = "Consumer Key", .linha3 = "Consumer Secret", .linhaEmpresa = 6,
     .exporta = {C::exProdutos, C::exRastreamento, C::exAlteraDescricao, C::exTabelasPrecos, C::exOBSProduto, C::exMarcaProduto, C::exCategorias},
     .botao = "Gerar Token", .esquerda = true, .proxy = true, .vencBoleto = true},
    {.nome = "Bling", .linha2 = "API Key", .linha3 = nullptr, .linhaEmpresa = 3,
     .exporta = {C::exProdutos}, .esquerda = true, .proxy = true},
    {.nome = "Loja Integrada", .linha2 = "Chave API", .linha3 = "Chave APL", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exAlteraDescricao}, .esquerda = true, .proxy = true},
    {.nome = "Magento 2.4", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exAlteraDescricao, C::exRastreamento, C::exTabelasPrecos},
     .botaoStatusOff = true, .proxy = true, .idPlataforma = true},
    {.nome = "Shopify", .linha2 = "API Key", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exAlteraDescricao, C::exRastreamento}, .esquerda = true, .proxy = true},
    {.nome = "VTex", .linha2 = "AppKey", .linha3 = "AppToken", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exRastreamento, C::exMarcaProduto, C::exCategorias}, .esquerda = true, .proxy = true},
    {.nome = "TrayCorp", .linha2 = "AppKey", .linha3 = nullptr, .linhaEmpresa = 3,
     .exporta = {C::exProdutos, C::exRastreamento, C::exCategorias, C::exMarcaProduto, C::exAlteraDescricao}, .esquerda = true, .proxy = true},
    {.nome = "Ideris", .linha2 = "Token", .linha3 = nullptr, .linhaEmpresa = 3,
     .exporta = {C::exProdutos, C::exRastreamento}, .esquerda = true, .proxy = true},
    {.nome = "Neomode", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exRastreamento}, .statusOff = true, .proxy = true},
    {.nome = "Adsomos", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exCategorias, C::exRastreamento}, .esquerda = true, .proxy = true},
    {.nome = "Magazord", .linha2 = "Usuário", .linha3 = "Senha", .linhaEmpresa = 4,
     .exporta = {C::exProdutos, C::exTabelasPrecos, C::exRastreamento}, .proxy = true},
    {.nome = "MagentoQel", .linha2 = "Token:", .linha3 = nullptr, .linhaEmpresa = 3,
     .exporta = {C::exProdutos, C::exCoresTamanhos, C::exAlteraDescricao, C::exRastreamento}, .botaoStatusOff = true, .proxy = true},
    {.nome = "NuvemShop", .linha2 = "ClientSecret", .linha3 = nullptr, .linhaEmpresa = 5,
     .exporta = {C::exProdutos, C::exAlteraDescricao, C::exCategorias}, .botao = "Gerar Token"},
};
// clang-format on

namespace {

// Moves a caption and its edit to the y of a numbered form row, keeping their x, and shows or
// hides both. Going through LinhaY keeps every row placement in this file in agreement.
void Linha(QLabel* legenda, QWidget* campo, int linha, bool visivel) {
  legenda->move(legenda->x(), LinhaY(linha));
  campo->move(campo->x(), LinhaY(linha));
  legenda->setVisible(visivel);
  campo->setVisible(visivel);
}

// A caption of an edit holding a key or token rather than a user name.
bool LegendaDeSegredo(const char* legenda) {
  // Any caption other than exactly "Usuário" counts as a secret, so "Token Company" or "API Key"
  // on row 2 gets password-style echo.
  const QString l = QString::fromUtf8(legenda);
  return l != "Usuário";
}

}  // namespace

// The index matches the order of kPlataformas. An empty combo gives -1, which
// AjustaCamposPlataforma treats as no platform.
int TfmConfiguraEC::Plataforma() const {
  return cbComunicacoes->currentIndex();
}

// Rebuilds the first tab in two passes. A common reset first hides or disables every
// platform-dependent control and restores default captions and positions; then the platform's
// kPlataformas entry turns on what it uses. Because of the reset, no setting from a previously
// chosen platform survives a switch.
void TfmConfiguraEC::AjustaCamposPlataforma() {
  // Common layout.
  for (int i = 0; i < exQuantidade; ++i) cbExporta[i]->setEnabled(i == exSalvarExcecao);
  for (QWidget* w : {static_cast<QWidget*>(lblTipoCliente), static_cast<QWidget*>(edtTipoCliente),
                     static_cast<QWidget*>(lblVencBoleto), static_cast<QWidget*>(edtVencBoleto),
                     static_cast<QWidget*>(cbIdPlataforma), static_cast<QWidget*>(lblIdPlataforma)})
    w->setEnabled(false);
  lblUsuario->setText("Usuário");
  lblSenha->setText("Senha");
  Linha(lblUsuario, EdtUsuario, 2, false);
  Linha(lblSenha, EdtSenha, 3, false);
  Linha(lblCodAut, edtCodAut, 4, false);
  Linha(lblToken, edtToken, 5, false);
  Linha(lblEmpresa, cbEmpresa, 6, false);
  btnSolAut->setText("Sol. Autorização");
  // The button sits one pixel above row 5 to line up with the token edit. Platforms with a button,
  // other than NuvemShop, keep it there.
  btnSolAut->move(kBotaoX, LinhaY(5) - 1);
  btnSolAut->hide();
  cbCertSSL->hide();
  lblPorta->setText("Porta");
  lblPorta->move(kPortaLegendaX, LinhaY(1));
  lblPorta->hide();
  edtPorta->setGeometry(kPortaX, LinhaY(1), kPortaW, 22);
  edtPorta->hide();
  edtProxyEndereco->setEnabled(false);
  edtProxyPorta->setEnabled(false);
  for (QWidget* w : {static_cast<QWidget*>(lblStatusPed), static_cast<QWidget*>(edtStatusPed),
                     static_cast<QWidget*>(btnBuscarStatus)})
    w->setEnabled(true);
  PCOutras->setTabText(2, "Coleções");
  gbColecoes->setTitle("Coleções Cadastradas");
  gbColecoesSel->setTitle("Coleções Selecionadas");
  bool esquerda = false;
  // Reset here because LegendaDeSegredo may have set password echo for the previous platform.
  EdtUsuario->setEchoMode(QLineEdit::Normal);

  const int p = Plataforma();
  // Product deletion serves the Magento (Bis2Bis) store only.
  PCConfigura->setTabVisible(PCConfigura->indexOf(findChild<QWidget*>("tsExcluirItens")), p == 1);
  // Indices outside the 22 entries, such as -1, keep only the common layout.
  if (p >= 0 && p < 22) {
    const LayoutPlataforma& l = kPlataformas[p];
    // Single-token platforms such as Flexy show the password edit on row 2 under the user caption
    // and hide the user edit, so the token is typed into EdtSenha.
    if (l.senhaNaLinha2) {
      lblUsuario->setText(QString::fromUtf8(l.linha2));
      Linha(lblUsuario, EdtSenha, 2, true);
      EdtUsuario->hide();
    } else if (l.linha2) {
      lblUsuario->setText(QString::fromUtf8(l.linha2));
      Linha(lblUsuario, EdtUsuario, 2, true);
      if (LegendaDeSegredo(l.linha2)) EdtUsuario->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    }
    if (l.linha3) {
      lblSenha->setText(QString::fromUtf8(l.linha3));
      Linha(lblSenha, EdtSenha, 3, true);
    }
    // A linhaEmpresa of 0, as for the two Magento entries with a port, leaves the company combo
    // hidden.
    if (l.linhaEmpresa > 0) Linha(lblEmpresa, cbEmpresa, l.linhaEmpresa, true);
    for (CaixaExporta c : l.exporta) cbExporta[c]->setEnabled(true);
    // NuvemShop reuses the port edit as the ClientID on row 2, wider than the port, and moves
    // code, token and button up to rows 3 and 4.
    if (p == kNuvemShop) {
      lblPorta->setText("ClientID");
      lblPorta->move(kPortaLegendaX, LinhaY(2));
      edtPorta->setGeometry(kPortaX, LinhaY(2), kPortaNuvemW, 22);
      lblPorta->show();
      edtPorta->show();
      Linha(lblCodAut, edtCodAut, 3, true);
      Linha(lblToken, edtToken, 4, true);
      btnSolAut->setText(QString::fromUtf8(l.botao));
      btnSolAut->move(kBotaoX, LinhaY(4) - 1);
      btnSolAut->show();
    } else if (l.botao) {
      Linha(lblCodAut, edtCodAut, 4, true);
      Linha(lblToken, edtToken, 5, true);
      btnSolAut->setText(QString::fromUtf8(l.botao));
      btnSolAut->show();
    }
    if (l.porta) {
      lblPorta->show();
      edtPorta->show();
    }
    cbCertSSL->setVisible(l.ssl);
    // statusOff disables the whole status look-up, while botaoStatusOff disables only its button,
    // so a status can still be typed.
    if (l.statusOff)
      for (QWidget* w : {static_cast<QWidget*>(lblStatusPed), static_cast<QWidget*>(edtStatusPed),
                         static_cast<QWidget*>(btnBuscarStatus)})
        w->setEnabled(false);
    if (l.botaoStatusOff) btnBuscarStatus->setEnabled(false);
    esquerda = l.esquerda;
    if (l.proxy) {
      edtProxyEndereco->setEnabled(true);
      edtProxyPorta->setEnabled(true);
    }
    lblTipoCliente->setEnabled(l.tipoCliente);
    edtTipoCliente->setEnabled(l.tipoCliente);
    lblVencBoleto->setEnabled(l.vencBoleto);
    edtVencBoleto->setEnabled(l.vencBoleto);
    lblIdPlataforma->setEnabled(l.idPlataforma);
    cbIdPlataforma->setEnabled(l.idPlataforma);
    // Only WooCommerce (7) lists exMateriais. If that box is checked when the layout runs, the
    // collections tab and its group boxes are retitled as groups.
    if (p == 7 && cbExporta[exMateriais]->isChecked()) {
      PCOutras->setTabText(2, "Grupos");
      gbColecoes->setTitle("Grupos Cadastrados");
      gbColecoesSel->setTitle("Grupos Selecionados");
    }
  }

  // Runs for every index, so an unknown platform gets the column in its right-shifted position.
  ColocaColunaImporta(esquerda);

  // The listed platforms get a popup at least 170 wide. Magento 2.4 (12), for example, falls
  // between the ranges and gets a minimum of 0.
  const bool larga = p == 0 || p == 7 || (p >= 9 && p <= 11) || (p >= 13 && p <= 16);
  edtStatusPed->view()->setMinimumWidth(larga ? 170 : 0);
  PCConfigura->setTabVisible(7, p == 1);
  gbAcesso->update();
}

// Captions right-aligned before the controls.
void TfmConfiguraEC::ColocaColunaImporta(bool esquerda) {
  // The column starts at kColunaImportaX when esquerda is set, and kDeslocamentoImporta further
  // right otherwise. w is the remaining group width less a 12-pixel margin.
  const int x = kColunaImportaX + (esquerda ? 0 : kDeslocamentoImporta);
  const int w = kLarguraGrupos - x - 12;
  auto coloca = [&](QLabel* legenda, QWidget* campo, int y, int largura) {
    // Each caption is 120 wide and ends 4 pixels before its control at x.
    legenda->setGeometry(x - 124, y, 120, 22);
    campo->setGeometry(x, y, largura, 22);
  };
  // Rows are 30 pixels apart: 26, 56, 86 and 116.
  coloca(lblDataInicial, edtDataInicial, 26, 110);
  coloca(lblIdPlataforma, cbIdPlataforma, 56, 60);
  // The combo is 30 narrower than w, and the 26-wide button starts at x + w - 26. The button
  // therefore ends at the column's right edge, with a 4-pixel gap after the combo.
  coloca(lblStatusPed, edtStatusPed, 86, w - 30);
  // At y 85 and 24 high, the button reaches one pixel above and one below the 22-high combo on row
  // 86.
  btnBuscarStatus->setGeometry(x + w - 26, 85, 26, 24);
  coloca(lblVencBoleto, edtVencBoleto, 116, 60);
}
