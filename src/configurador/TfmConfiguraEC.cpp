// The window as a whole: start-up, the bottom bar, messages and the ERP connection.
#include "configurador/TfmConfiguraEC.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <exception>

#include "configurador/CamposPlataforma.h"
#include "integracao/ConsultaSQL.h"
#include "integracao/TabelasERP.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "jovlib/desktop/Mensagens.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

TfmConfiguraEC::TfmConfiguraEC(QWidget* parent)
    : QDialog(parent),
      FConexaoJov(std::make_unique<db::TJovDatabase>()),
      FTransactionJov(std::make_unique<db::TJovTransaction>()) {
  ProgramaServico = QCoreApplication::applicationDirPath().toStdString() + "/jovsync";
  MontaJanela();
  LigaSinais();
  AbreNavegador = [](const QString& endereco) { QDesktopServices::openUrl(QUrl(endereco)); };
  PCConfigura->setCurrentIndex(0);
  PCOutras->setCurrentIndex(0);
}

TfmConfiguraEC::~TfmConfiguraEC() {
  try {
    if (FConexaoJov->Connected()) FConexaoJov->Close();
  } catch (const std::exception&) {
    // Closing a lost connection fails; nothing is left to do with it.
  }
}

void TfmConfiguraEC::LigaSinais() {
  connect(btnFechar, &QPushButton::clicked, this, &QDialog::close);
  connect(btnGravar, &QPushButton::clicked, this, [this] { Protegido([this] { Grava(); }); });
  connect(btnRecarregar, &QPushButton::clicked, this,
          [this] { Protegido([this] { Recarrega(); }); });
  connect(cbComunicacoes, &QComboBox::activated, this,
          [this] { Protegido([this] { AjustaCamposPlataforma(); }); });
  connect(cbEmpresa, &QComboBox::activated, this,
          [this] { Protegido([this] { cbEmpresaClick(); }); });
  connect(btnSolAut, &QPushButton::clicked, this,
          [this] { Protegido([this] { btnSolAutClick(); }); });
  connect(btnBuscarStatus, &QPushButton::clicked, this,
          [this] { Protegido([this] { btnBuscarStatusClick(); }); });
  connect(rgTabelas, &QButtonGroup::idClicked, this,
          [this](int id) { Protegido([this, id] { CarregaGradesCampos(id); }); });
  connect(sgSelecionados, &QTableWidget::cellClicked, this, [this](int linha, int) {
    if (auto* item = sgSelecionados->item(linha, 0))
      MostraValorPadrao(item->text(), rgTabelas->checkedId());
  });
  connect(findChild<QPushButton*>("btnCampoDireita"), &QPushButton::clicked, this,
          [this] { MoveCampoDireita(); });
  connect(findChild<QPushButton*>("btnCampoEsquerda"), &QPushButton::clicked, this,
          [this] { MoveCampoEsquerda(); });
  connect(btnGravarPadrao, &QPushButton::clicked, this, [this] { GravaValorPadrao(); });
  LigaSinaisServicoELog();
  LigaSinaisFerramentas();
  LigaSinaisExclusao();
  // The request tester starts from the platform's address; the deletion tab connects.
  connect(PCConfigura, &QTabWidget::currentChanged, this, [this](int) {
    QWidget* aba = PCConfigura->currentWidget();
    if (aba && aba->isAncestorOf(edtReqEndereco)) edtReqEndereco->setText(EdtEndereco->text());
    if (aba && aba->isAncestorOf(edtDeposito)) Protegido([this] { MostraAbaExclusao(); });
  });
}

void TfmConfiguraEC::Protegido(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const std::exception& e) {
    desktop::MostraMensagem(this, QMessageBox::Critical, QString::fromUtf8(kTitulo),
                            QString::fromStdString(e.what()));
  }
}

void TfmConfiguraEC::Mensagem(const QString& texto, bool informacao) {
  desktop::MostraMensagem(this, informacao ? QMessageBox::Information : QMessageBox::NoIcon,
                          QString::fromUtf8(kTitulo), texto);
}

void TfmConfiguraEC::FormCreate() {
  IniciaLog();
  Protegido([this] {
    CarregaCamposTabelas();
    CarregaEmpresas();
    CarregaArqLocal();
    CarregaConfiguracao();
    AjustaCamposPlataforma();
  });
  // The service tab needs no ERP: it is set up also when the steps above failed.
  IniciaServico();
}

void TfmConfiguraEC::Recarrega() {
  rgTabelas->button(0)->setChecked(true);
  LimpaValoresPadrao(FLstPedido);
  LimpaValoresPadrao(FLstPedItem);
  LimpaValoresPadrao(FLstEntidade);
  ValoresIniciais();
  CarregaConfiguracao();
  AjustaCamposPlataforma();
}

// --- the ERP connection ---

bool TfmConfiguraEC::BuscaDadosConexao() {
  std::string arquivo = rtl::ProgramFolder() + "Jov.INI";
  if (!rtl::FileExists(arquivo)) arquivo = rtl::ParentFolder(rtl::ProgramFolder()) + "Jov.INI";
  return LeDadosConexao(arquivo, FDadosConexao);
}

bool TfmConfiguraEC::ConectaBase() {
  BuscaDadosConexao();
  if (FDadosConexao.iPorta == -1) return false;
  try {
    if (FConexaoJov->Connected()) FConexaoJov->Close();
    integracao::AplicaDadosConexao(*FConexaoJov, FDadosConexao);
    FConexaoJov->Open();
    FConexaoJov->SetTransaction(FTransactionJov.get());
    FConexaoJov->SetUpdateTransaction(FTransactionJov.get());
    FTransactionJov->SetConnection(FConexaoJov.get());
    return true;
  } catch (const std::exception& e) {
    Mensagem("Erro ao Conectar a Base \r" + QString::fromStdString(e.what()));
    return false;
  }
}

std::string TfmConfiguraEC::DBLocal(const std::string& tabela) const {
  return integracao::NomeTabelaLocal(tabela, FEmpresa, FLstArqLocal);
}

void TfmConfiguraEC::CarregaArqLocal() {
  integracao::CarregaArqLocal(*FConexaoJov, FLstArqLocal);
}

void TfmConfiguraEC::CarregaEmpresas() {
  db::TJovQuery query;
  query.SetDatabase(FConexaoJov.get());
  integracao::DefineSQL(query, {"SELECT EMP_NOME, EMP_PAT ", "FROM EMPRESA", "ORDER BY EMP_PAT"});
  query.Open();
  if (query.Eof()) return;
  cbEmpresa->clear();
  for (; !query.Eof(); query.Next())
    cbEmpresa->addItem(QString::fromStdString(rtl::Trim(query.FieldByName("EMP_PAT").AsString()) +
                                              "|" + query.FieldByName("EMP_NOME").AsString()));
  cbEmpresa->setCurrentIndex(0);
}
