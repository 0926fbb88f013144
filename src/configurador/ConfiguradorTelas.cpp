// Draws every tab of the configurator over the sample ERP (Firebird embedded) with the
// demo's settings, and the first tab for two more platforms; saves each as a PNG in the
// folder given (run under xvfb-run).
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <iostream>

#include "ErpTeste.h"
#include "configurador/AbaImportacao.h"
#include "configurador/ReceberTeste.h"
#include "configurador/TfmConfiguraEC.h"
#include "configurador/Traducoes.h"
#include "jovlib/desktop/JovEditGridPesquisa.h"
#include "jovlib/desktop/Mensagens.h"
#include "rtl/DailyLog.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "servico/FakeServiceBackend.h"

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

// A day of the service's log, errors among the passes.
void GravaLogDoDia(const std::string& programa) {
  const struct {
    int h, m, s;
    const char* tipo;
    const char* mensagem;
  } kLinhas[] = {
      {8, 0, 0, "I", "Início da passagem (Opcao 13)"},
      {8, 0, 2, "I", "Exportados 12 produtos, 48 preços e 48 estoques"},
      {8, 0, 4, "E",
       "Falha ao enviar o produto 1001-01-M: HTTP 422 {\"message\":\"price invalid\"}"},
      {8, 0, 6, "I", "Importados 3 pedidos e 2 clientes"},
      {8, 0, 7, "I", "Fim da passagem"},
      {8, 5, 0, "I", "Início da passagem (Opcao 13)"},
      {8, 5, 30, "E", "Não foi possível conectar à base: connection refused (localhost:3050)"},
      {8, 10, 0, "I", "Início da passagem (Opcao 13)"},
      {8, 10, 3, "I", "Fim da passagem"},
  };
  std::string texto;
  for (const auto& l : kLinhas)
    texto += rtl::DailyLog::FormatLine(rtl::Date() + rtl::EncodeTime(l.h, l.m, l.s, 0), l.mensagem,
                                       l.tipo);
  rtl::ForceDirectories(programa + "Log/");
  rtl::WriteFileAtomic(rtl::DailyLog(programa + "Log/").FileNameFor(rtl::Date()), texto, 0644);
}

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

// Every message box the window shows is drawn to "<prefix>-mensagem-<n>.png" instead of
// waiting for a click; questions are answered yes.
QString gPrefixoMensagem;
int gMensagens = 0;
QString gPasta;

void DesenhaMensagens() {
  desktop::SetExibidorMensagens([](QWidget* pai, const desktop::Mensagem& m, bool pergunta) {
    QMessageBox caixa(m.Icone, m.Titulo, m.Texto,
                      pergunta ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, pai);
    caixa.show();
    Salva(&caixa,
          gPasta + "/" + gPrefixoMensagem + "-mensagem-" + QString::number(++gMensagens) + ".png");
    caixa.close();
    return true;
  });
}

// The whole screen around the window, so that pop-ups (an open list) show too.
void SalvaTela(QWidget* janela, const QString& arquivo) {
  QTest::qWait(200);
  const QRect area = janela->frameGeometry().adjusted(0, 0, 0, 120);
  QPixmap foto = janela->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (!foto.save(arquivo)) std::cerr << "could not save " << arquivo.toStdString() << "\n";
  std::cout << arquivo.toStdString() << " " << foto.width() << "x" << foto.height() << "\n";
}

// A fresh install: no "Jov.INI" and no settings file.
void DesenhaSemJovIni(const QString& pasta) {
  erpteste::Home home("configurador_telas_sem_jovini");
  gPrefixoMensagem = "8-sem-jovini";
  gMensagens = 0;
  TfmConfiguraEC janela;
  janela.show();
  janela.FormCreate();
  Salva(&janela, pasta + "/8-sem-jovini.png");
}

// An ERP without EMPRESA, DEPOSITO_001 and COLECAO_001, with the demo's settings.
void DesenhaSemListas(const QString& pasta) {
  erpteste::Home home("configurador_telas_sem_listas");
  erpteste::BaseErp base =
      erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "configurador_telas_sem_listas");
  {
    auto conexao = base.Conecta();
    for (const char* tabela : {"EMPRESA", "DEPOSITO_001", "COLECAO_001"})
      erpteste::Executa(*conexao, std::string("DROP TABLE ") + tabela);
  }
  base.GravaJovIni(home.Pasta());
  home.GravaConfiguracao(kDemo);
  gPrefixoMensagem = "9-sem-listas";
  gMensagens = 0;
  TfmConfiguraEC janela;
  janela.show();
  janela.FormCreate();
  Salva(&janela, pasta + "/9-sem-listas-acesso.png");
  janela.PCConfigura->setCurrentIndex(2);
  Salva(&janela, pasta + "/9-sem-listas-outras.png");
  janela.Recarrega();
  janela.PCConfigura->setCurrentIndex(0);
  Salva(&janela, pasta + "/9-sem-listas-recarregado.png");

  // The status look-up keeps the chosen status; its list opens for a pick.
  janela.edtStatusPed->setEditText("paid");
  janela.btnBuscarStatusClick();
  janela.edtStatusPed->showPopup();
  SalvaTela(&janela, pasta + "/10-status-lista.png");
  janela.edtStatusPed->hidePopup();
  Salva(&janela, pasta + "/10-status-mantido.png");

  // Magento (Bis2Bis): every tab title whole; the deletion tab on an ERP the service never
  // sent products from.
  gPrefixoMensagem = "11-excluir";
  gMensagens = 0;
  janela.cbComunicacoes->setCurrentIndex(1);
  janela.AjustaCamposPlataforma();
  janela.PCConfigura->setCurrentIndex(7);
  Salva(&janela, pasta + "/11-excluir-antes.png");
  janela.edtDeposito->setText("03");
  janela.btnConsultaDelecaoClick();
}

// Qt's own dialogs, in Portuguese.
void DesenhaDialogosQt(const QString& pasta) {
  QMessageBox pergunta(QMessageBox::Question, QString::fromUtf8("Configurador E-Commerce"),
                       QString::fromUtf8("Deseja realmente excluir os produtos do site?"),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  pergunta.show();
  Salva(&pergunta, pasta + "/12-pergunta.png");
  pergunta.close();
  QFileDialog salvar(nullptr, QString(), QDir::tempPath());
  salvar.setOption(QFileDialog::DontUseNativeDialog);
  salvar.setAcceptMode(QFileDialog::AcceptSave);
  salvar.setNameFilter(QString::fromUtf8("Planilha (*.xlsx)"));
  salvar.show();
  Salva(&salvar, pasta + "/12-salvar-como.png");
  salvar.close();
}

// The service tab where no systemd answers.
void DesenhaSemSystemd(TfmConfiguraEC& janela, const QString& pasta) {
  auto mundo = std::make_shared<FakeServiceWorld>();
  mundo->reachable = false;
  janela.CriaGerenciador = [mundo] { return std::make_unique<FakeServiceBackend>(mundo); };
  gPrefixoMensagem = "13-sem-systemd";
  gMensagens = 0;
  janela.PCConfigura->setCurrentIndex(0);
  janela.PCConfigura->setCurrentIndex(4);
  Salva(&janela, pasta + "/13-sem-systemd.png");
  janela.PCConfigura->setCurrentIndex(3);
  janela.PCConfigura->setCurrentIndex(4);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  configurador::InstalaTraducoes(app);
  const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("telas");
  QDir().mkpath(pasta);
  gPasta = pasta;
  DesenhaMensagens();
  erpteste::Home home("configurador_telas");
  erpteste::BaseErp base = erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "configurador_telas");
  base.GravaJovIni(home.Pasta());
  home.GravaConfiguracao(kDemo);

  GravaLogDoDia(home.Programa());
  // The service as systemd would show it, installed from this folder and running; no
  // command reaches the machine.
  auto mundo = std::make_shared<FakeServiceWorld>();
  mundo->units.push_back(
      MakeFakeUnit("jovsync.service", "JovServicoECommerce", "/usr/bin/jovsync", "active"));
  configurador::FabricaPadrao() = [mundo] { return std::make_unique<FakeServiceBackend>(mundo); };
  configurador::ExecutorPadrao() = [](const std::vector<std::string>&) {
    return configurador::ResultadoAjudante{};
  };

  TfmConfiguraEC janela;
  janela.ProgramaServico = "/usr/bin/jovsync";
  janela.show();
  janela.FormCreate();
  const char* const kAbas[] = {"1-acesso", "2-padroes", "3-outras", "4-logs", "5-servico"};
  for (int i = 0; i < 5; ++i) {
    janela.PCConfigura->setCurrentIndex(i);
    Salva(&janela, pasta + "/" + kAbas[i] + ".png");
  }
  // Errors only; then the service removed, with the restart box on.
  janela.PCConfigura->setCurrentIndex(3);
  janela.CBErros->click();
  Salva(&janela, pasta + "/4-logs-erros.png");
  mundo->units.clear();
  janela.cbReinicia->setChecked(true);
  janela.PCConfigura->setCurrentIndex(4);
  janela.StatusServico();
  Salva(&janela, pasta + "/5-servico-nao-instalado.png");
  janela.PCConfigura->setCurrentIndex(0);
  for (auto [indice, nome] : {std::pair{21, "nuvemshop"}, {9, "etray"}, {0, "flexy"}}) {
    janela.cbComunicacoes->setCurrentIndex(indice);
    janela.AjustaCamposPlataforma();
    Salva(&janela, pasta + "/1-acesso-" + nome + ".png");
  }
  DesenhaImportacao(janela, base, pasta);
  janela.PCConfigura->setTabVisible(6, false);
  DesenhaSemSystemd(janela, pasta);
  DesenhaDialogosQt(pasta);
  DesenhaSemJovIni(pasta);
  DesenhaSemListas(pasta);
  return 0;
}
