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

// Builds the controls with MontaJanela before LigaSinais runs, because LigaSinais connects to the
// control pointers that MontaJanela sets. The database and transaction objects exist from here on
// but stay unconnected until ConectaBase.
TfmConfiguraEC::TfmConfiguraEC(QWidget* parent)
    : QDialog(parent),
      FConexaoJov(std::make_unique<db::TJovDatabase>()),
      FTransactionJov(std::make_unique<db::TJovTransaction>()) {
  // The service program is looked for beside this executable. For example, a program running from
  // "/opt/jov" gives "/opt/jov/jovsync".
  ProgramaServico = QCoreApplication::applicationDirPath().toStdString() + "/jovsync";
  MontaJanela();
  LigaSinais();
  AbreNavegador = [](const QString& endereco) { QDesktopServices::openUrl(QUrl(endereco)); };
  // Both tab widgets open on their first page, whatever page was current while the tabs were
  // added.
  PCConfigura->setCurrentIndex(0);
  PCOutras->setCurrentIndex(0);
}

// A throwing destructor would end the program, so any std::exception from closing is swallowed
// here.
TfmConfiguraEC::~TfmConfiguraEC() {
  try {
    if (FConexaoJov->Connected()) FConexaoJov->Close();
  } catch (const std::exception&) {
    // Closing a lost connection fails; nothing is left to do with it.
  }
}

// Each handler that can throw goes through Protegido, so a std::exception becomes an error box
// instead of leaving the Qt slot. The field-move buttons and btnGravarPadrao are connected without
// it.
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
  // Takes the field name from column 0 of the clicked row and the table from the checked radio id.
  // A row with no item in that column does nothing.
  connect(sgSelecionados, &QTableWidget::cellClicked, this, [this](int linha, int) {
    if (auto* item = sgSelecionados->item(linha, 0))
      MostraValorPadrao(item->text(), rgTabelas->checkedId());
  });
  // These buttons are found by the object names given in MontaAbaPadroes, so the two places must
  // keep the same names.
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
    // isAncestorOf tells whether an edit lies on the page that just became current. Only then is
    // that tab's step run.
    QWidget* aba = PCConfigura->currentWidget();
    if (aba && aba->isAncestorOf(edtReqEndereco)) edtReqEndereco->setText(EdtEndereco->text());
    if (aba && aba->isAncestorOf(edtDeposito)) Protegido([this] { MostraAbaExclusao(); });
  });
}

// Only std::exception is caught, and its what() text is the whole message shown. Any other thrown
// type passes on.
void TfmConfiguraEC::Protegido(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const std::exception& e) {
    Avisa(QMessageBox::Critical, QString::fromStdString(e.what()));
  }
}

// Without informacao the box has no icon.
void TfmConfiguraEC::Mensagem(const QString& texto, bool informacao) {
  Avisa(informacao ? QMessageBox::Information : QMessageBox::NoIcon, texto);
}

// Outside Agrupado the message shows at once. Inside it, the message is queued, and a text equal
// to one already queued is dropped, so two loads failing with the same error give one paragraph.
void TfmConfiguraEC::Avisa(QMessageBox::Icon icone, const QString& texto) {
  if (FAgrupando == 0) {
    desktop::MostraMensagem(this, icone, QString::fromUtf8(kTitulo), texto);
    return;
  }
  for (const desktop::Mensagem& m : FPendentes)
    if (m.Texto == texto) return;
  FPendentes.push_back({icone, QString::fromUtf8(kTitulo), texto});
}

namespace {
// Ranks icons so that a joined box takes the most severe one. Question and NoIcon both rank 0.
int Gravidade(QMessageBox::Icon icone) {
  switch (icone) {
    case QMessageBox::Critical:
      return 3;
    case QMessageBox::Warning:
      return 2;
    case QMessageBox::Information:
      return 1;
    default:
      return 0;
  }
}
}  // namespace

// The counter allows nesting: only the outermost call shows the box. For example, queued
// Information "A" and Critical "B" give one Critical box reading "A", a blank line, then "B".
// Protegido catches std::exception, so the decrement always runs for those. Swapping the queue out
// leaves FPendentes empty before the box opens.
void TfmConfiguraEC::Agrupado(const std::function<void()>& acao) {
  ++FAgrupando;
  Protegido(acao);
  --FAgrupando;
  if (FAgrupando > 0 || FPendentes.empty()) return;
  std::vector<desktop::Mensagem> pendentes;
  pendentes.swap(FPendentes);
  desktop::Mensagem junta = pendentes.front();
  for (size_t i = 1; i < pendentes.size(); ++i) {
    junta.Texto += "\n\n" + pendentes[i].Texto;
    if (Gravidade(pendentes[i].Icone) > Gravidade(junta.Icone)) junta.Icone = pendentes[i].Icone;
  }
  desktop::MostraMensagem(this, junta.Icone, junta.Titulo, junta.Texto);
}

bool TfmConfiguraEC::TabelaDaLista(const std::string& tabela, const char* lista) {
  if (integracao::ExisteTabela(*FConexaoJov, tabela)) return true;
  // Names are stored upper-case, so "empresa" and "EMPRESA" warn only once while the window lives.
  if (FTabelasAusentes.insert(rtl::UpperCase(tabela)).second)
    Avisa(QMessageBox::Warning, QString::fromStdString("A base do ERP não tem a tabela " + tabela +
                                                       ": " + lista + " fica vazia."));
  return false;
}

void TfmConfiguraEC::FormCreate() {
  IniciaLog();
  // The two inner Protegido blocks are separate, so a failure while loading ERP data still lets
  // the settings load. A false from CarregaCamposTabelas skips the companies and ARQLOCAL.
  Agrupado([this] {
    Protegido([this] {
      if (!CarregaCamposTabelas()) return;
      CarregaEmpresas();
      CarregaArqLocal();
    });
    // The settings load also without the ERP: what needs the ERP keeps what the file has.
    Protegido([this] {
      CarregaConfiguracao();
      AjustaCamposPlataforma();
    });
  });
  // The service tab needs no ERP: it is set up also when the steps above failed.
  IniciaServico();
}

// Resets to the first table and clears the three default-value lists before ValoresIniciais and
// the file read refill them. This way nothing from the earlier load survives.
void TfmConfiguraEC::Recarrega() {
  Agrupado([this] {
    rgTabelas->button(0)->setChecked(true);
    LimpaValoresPadrao(FLstPedido);
    LimpaValoresPadrao(FLstPedItem);
    LimpaValoresPadrao(FLstEntidade);
    ValoresIniciais();
    CarregaConfiguracao();
    AjustaCamposPlataforma();
  });
}

// --- the ERP connection ---

bool TfmConfiguraEC::BuscaDadosConexao() {
  // Only where the service reads it.
  return LeDadosConexao(ArquivoConexao(), FDadosConexao);
}

// A port of -1 returns false with no message. An open connection is closed first, so the newly
// read data takes effect. The transaction is tied to the connection in both directions only after
// Open succeeds.
bool TfmConfiguraEC::ConectaBase() {
  if (!BuscaDadosConexao()) {
    Mensagem(
        "Não encontrou o arquivo Jov.INI, que diz qual é a base do ERP e como conectar "
        "a ela. Procurado em:\n" +
        QString::fromStdString(ArquivoConexao()));
    return false;
  }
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
  // Without ARQLOCAL every table has its plain company name.
  if (!integracao::ExisteTabela(*FConexaoJov, "ARQLOCAL")) {
    FLstArqLocal.Clear();
    return;
  }
  integracao::CarregaArqLocal(*FConexaoJov, FLstArqLocal);
}

// An empty result leaves the combo as it was. Each item is the code, trimmed, then "|" and the
// name untrimmed, in code order. For example, " 1" and "Matriz" give "1|Matriz".
void TfmConfiguraEC::CarregaEmpresas() {
  if (!TabelaDaLista("EMPRESA", "a lista das empresas")) return;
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
