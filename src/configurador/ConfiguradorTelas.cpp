// Draws every tab of the configurator over the sample ERP (Firebird embedded) with the
// demo's settings, and the first tab for two more platforms; saves each as a PNG in the
// folder given (run under xvfb-run).
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <iostream>

#include "ErpTeste.h"
#include "configurador/AbaImportacao.h"
#include "configurador/ReceberTeste.h"
#include "configurador/TfmConfiguraEC.h"
#include "jovlib/desktop/JovEditGridPesquisa.h"
#include "rtl/Files.h"

namespace {

void Salva(QWidget* w, const QString& arquivo) {
  QTest::qWait(200);
  QPixmap foto = w->grab();
  if (!foto.save(arquivo)) std::cerr << "could not save " << arquivo.toStdString() << "\n";
  std::cout << arquivo.toStdString() << " " << foto.width() << "x" << foto.height() << "\n";
}

const char* const kDemo =
    "[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=http://127.0.0.1:8080\r\nUsuario=demo\r\n"
    "Senha=demo-5f2c9a\r\nStatusPedido=any\r\nTempo=5\r\n[Outros]\r\nConsultaCEP=N\r\n"
    "[Exporta]\r\nTabela=01\r\nDeposito=01\r\nCores/Tamanhos=S\r\n[Importa]\r\n"
    "DescontoSite=S\r\nPrecosSite=S\r\n[PADRAO_PEDIDO]\r\nCODREP=001\r\nTAB_PRE=01\r\n";

// The hidden receivables tab, shown for the picture: the form filled in, then the titles
// of a MoIP sheet matched against the sample ERP.
void DesenhaImportacao(TfmConfiguraEC& janela, const erpteste::BaseErp& base,
                       const QString& pasta) {
  configurador::teste::PreparaTitulos(*base.Conecta());
  configurador::teste::Pasta planilhas;
  const std::string arquivo = planilhas.Arquivo("recebimentos-moip.xlsx");
  configurador::teste::GravaXlsx(arquivo, configurador::teste::FolhaMoIP());
  AbaImportacao& aba = *janela.FAbaImportacao;
  janela.PCConfigura->setTabVisible(6, true);
  janela.PCConfigura->setCurrentIndex(6);
  aba.edtArqRecebimentos->setText(QString::fromStdString(arquivo));
  aba.edtHistorico->setText("Recebimento E-Commerce");
  aba.edtHistorico->FieldByName("HISTORICO").SetAsString("01");
  aba.edtConta->setText("Conta E-Commerce");
  aba.edtConta->FieldByName("CONTA").SetAsString("CX1");
  aba.rgImpOpcaoRec->button(0)->setChecked(true);
  Salva(&janela, pasta + "/7-importacao.png");
  aba.btnValidarClick();
  Salva(&janela, pasta + "/7-importacao-titulos.png");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("telas");
  QDir().mkpath(pasta);
  erpteste::Home home("configurador_telas");
  erpteste::BaseErp base = erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "configurador_telas");
  base.GravaJovIni(home.Pasta());
  home.GravaConfiguracao(kDemo);

  TfmConfiguraEC janela;
  janela.show();
  janela.FormCreate();
  const char* const kAbas[] = {"1-acesso", "2-padroes", "3-outras", "4-logs", "5-servico"};
  for (int i = 0; i < 5; ++i) {
    janela.PCConfigura->setCurrentIndex(i);
    Salva(&janela, pasta + "/" + kAbas[i] + ".png");
  }
  janela.PCConfigura->setCurrentIndex(0);
  for (auto [indice, nome] : {std::pair{21, "nuvemshop"}, {9, "etray"}, {0, "flexy"}}) {
    janela.cbComunicacoes->setCurrentIndex(indice);
    janela.AjustaCamposPlataforma();
    Salva(&janela, pasta + "/1-acesso-" + nome + ".png");
  }
  DesenhaImportacao(janela, base, pasta);
  return 0;
}
