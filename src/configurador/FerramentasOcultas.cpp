// The window's hidden tool tabs: "Requisições HTTP" (a request tester), "Produtos Tray"
// (store variant ids into PA_ITEN.ID_ECOM) and "Exportação Inicial" (the Bis2Bis customer
// file). No command of the window shows them; they work when shown.
#include "configurador/FerramentasOcultas.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cctype>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "configurador/CamposPlataforma.h"
#include "configurador/CursorEspera.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/ConsultaSQL.h"
#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/ProdutosExportaveis.h"
#include "integracao/RegistroMD5.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "jovlib/desktop/Mensagens.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/OAuth1.h"
#include "net/UrlEncoding.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace ferramentas {

const char* const kCabecalhoClientes =
    "website;email;Grupo_id;fisrtaname;lastname;password;taxvat;tipopessoa;group";

std::string EnderecoRequisicao(const std::string& base, const std::string& busca,
                               const std::vector<std::string>& parametros) {
  std::string url = base + busca;
  for (std::size_t i = 0; i < parametros.size(); ++i) url += (i == 0 ? "?" : "&") + parametros[i];
  return url;
}

std::optional<std::pair<std::string, std::string>> CabecalhoRequisicao(const std::string& linha) {
  const std::string texto = rtl::Trim(linha);
  const std::size_t igual = texto.find('=');
  const std::string nome = rtl::TrimRight(texto.substr(0, igual == std::string::npos ? 0 : igual));
  if (nome.empty()) return std::nullopt;
  return std::pair{nome, texto.substr(igual + 1)};
}

std::string SkuTray(const std::string& codigo, const std::string& cor, const std::string& tam) {
  return codigo + cor + "-" + tam;
}

std::string LinhaCliente(const std::string& nome, const std::string& email, const std::string& cnpj,
                         const std::string& tipo, const std::string& senha) {
  std::string primeiro = rtl::Trim(nome), ultimo = "-";
  const std::size_t branco = primeiro.find(' ');
  if (tipo == "1" && branco != std::string::npos) {
    ultimo = rtl::Trim(primeiro.substr(branco + 1));
    primeiro = primeiro.substr(0, branco);
  }
  return "base;" + rtl::Trim(email) + ";Geral;" + primeiro + ";" + ultimo + ";" + senha + ";" +
         rtl::Trim(cnpj) + ";" + (tipo == "2" ? "pj" : "fj") + ";Geral";
}

std::vector<std::string> Codigos(const std::string& lista) {
  std::vector<std::string> codigos;
  for (const std::string& c : rtl::Split(lista, ','))
    if (!rtl::Trim(c).empty()) codigos.push_back(rtl::Trim(c));
  return codigos;
}

std::string SenhaAleatoria() {
  std::string sal;
  for (char c : net::OAuth1Nonce(2))
    sal += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
  std::string hash = ::GeraMD5(sal + net::OAuth1Nonce(16));
  for (char& c : hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return hash + ":" + sal;
}

}  // namespace ferramentas

namespace {

QLabel* Rotulo(const QString& texto, QWidget* pai, int x, int y, int w) {
  auto* l = new QLabel(texto, pai);
  l->setGeometry(x, y, w, 22);
  return l;
}

QPushButton* Botao(const QString& texto, QWidget* pai, int x, int y, int w) {
  auto* b = new QPushButton(texto, pai);
  b->setGeometry(x, y, w, 26);
  return b;
}

QPlainTextEdit* Memo(QWidget* pai) {
  auto* m = new QPlainTextEdit(pai);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  return m;
}

std::vector<std::string> Linhas(const QPlainTextEdit* memo) {
  std::vector<std::string> linhas;
  for (const QString& l : memo->toPlainText().split('\n')) linhas.push_back(l.toStdString());
  if (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
  return linhas;
}

bool EmBranco(const QPlainTextEdit* memo) {
  return memo->toPlainText().trimmed().isEmpty();
}

std::unique_ptr<data::ClientDataSet> Tabela(
    std::initializer_list<std::pair<const char*, int>> campos) {
  auto cds = std::make_unique<data::ClientDataSet>();
  for (const auto& [nome, tamanho] : campos)
    cds->FieldDefs().push_back({nome, data::FieldType::String, tamanho});
  cds->CreateDataSet();
  return cds;
}

std::string Campo(const data::DataSet& d, const char* nome) {
  return d.FieldByName(nome).AsString();
}

}  // namespace

// --- building the tabs ---

QWidget* TfmConfiguraEC::MontaAbaRequisicoes() {
  auto* aba = new QWidget;
  cbReqMetodo = new QComboBox(aba);
  cbReqMetodo->addItems({"GET", "POST", "PUT", "DELETE"});
  cbReqMetodo->setGeometry(8, 10, 90, 24);
  edtReqEndereco = new QLineEdit(aba);
  edtReqEndereco->setGeometry(104, 10, 320, 24);
  edtReqEndereco->setEnabled(false);
  edtReqBusca = new QLineEdit(aba);
  edtReqBusca->setGeometry(428, 10, 330, 24);
  edtReqBusca->setPlaceholderText("/caminho?busca");
  btnReqEnviar = Botao("Enviar", aba, 764, 9, 84);
  auto* paginas = new QTabWidget(aba);
  paginas->setGeometry(8, 42, 840, 150);
  mReqParametros = Memo(nullptr);
  mReqCabecalho = Memo(nullptr);
  mReqBody = Memo(nullptr);
  paginas->addTab(mReqParametros, "Parâmetros");
  paginas->addTab(mReqCabecalho, "Cabeçalho");
  paginas->addTab(mReqBody, "Body");
  Rotulo("Resposta", aba, 8, 196, 200);
  mReqResponse = Memo(aba);
  mReqResponse->setReadOnly(true);
  mReqResponse->setGeometry(8, 218, 840, 194);
  return aba;
}

QWidget* TfmConfiguraEC::MontaAbaProdutosTray() {
  auto* aba = new QWidget;
  Rotulo("Produto", aba, 8, 8, 60);
  edtProdERP = new QLineEdit(aba);
  edtProdERP->setGeometry(70, 8, 140, 24);
  btnConsProdERP = Botao("Consultar", aba, 216, 7, 100);
  grdProdutosTray = new desktop::TJovDBGrid(aba);
  grdProdutosTray->setGeometry(8, 38, 840, 170);
  btnConsProdAPI = Botao("Consultar API", aba, 8, 214, 120);
  Rotulo("Página", aba, 140, 216, 50);
  Edit1 = new QLineEdit("1", aba);
  Edit1->setGeometry(192, 215, 50, 24);
  BitBtn1 = Botao("Atualizar", aba, 748, 214, 100);
  grdProdutosAPI = new desktop::TJovDBGrid(aba);
  grdProdutosAPI->setGeometry(8, 246, 840, 166);
  CDSProdutosTray = Tabela({{"CODIGO", 15}, {"COR", 6}, {"TAM", 4}, {"SKU", 30}});
  CDSProdutosAPI = Tabela({{"ID_ECOM", 15}, {"SKU", 30}, {"CODIGO", 15}, {"COR", 6}, {"TAM", 4}});
  for (desktop::TJovDBGrid* g : {grdProdutosTray, grdProdutosAPI}) g->SetReadOnly(true);
  grdProdutosTray->SetDataSet(CDSProdutosTray.get());
  grdProdutosAPI->SetDataSet(CDSProdutosAPI.get());
  return aba;
}

QWidget* TfmConfiguraEC::MontaAbaExportacaoInicial() {
  auto* aba = new QWidget;
  auto* paginas = new QTabWidget(aba);
  paginas->setGeometry(4, 4, 848, 408);
  auto* clientes = new QWidget;
  paginas->addTab(clientes, "Clientes Bis2Bis");
  Rotulo("Data Inicial de Cadastro", clientes, 12, 16, 160);
  DtInicial = new desktop::TJovDateEdit(clientes);
  DtInicial->setGeometry(176, 16, 110, 24);
  DtInicial->SetDate(rtl::Date());
  Rotulo("Arquivo Destino", clientes, 12, 50, 160);
  edtArqClientes = new QLineEdit(clientes);
  edtArqClientes->setGeometry(176, 50, 520, 24);
  SBCliPasta = new QToolButton(clientes);
  SBCliPasta->setText("...");
  SBCliPasta->setGeometry(700, 50, 30, 24);
  auto* processo = new QGroupBox("Processo", clientes);
  processo->setGeometry(12, 90, 718, 62);
  PBExportaClientes = new QProgressBar(processo);
  PBExportaClientes->setGeometry(10, 26, 698, 22);
  PBExportaClientes->setValue(0);
  btnExporta = Botao("Exportar", clientes, 630, 162, 100);
  return aba;
}

void TfmConfiguraEC::LigaSinaisFerramentas() {
  auto liga = [this](QAbstractButton* b, void (TfmConfiguraEC::*acao)()) {
    connect(b, &QAbstractButton::clicked, this,
            [this, acao] { Protegido([&] { (this->*acao)(); }); });
  };
  liga(btnReqEnviar, &TfmConfiguraEC::btnReqEnviarClick);
  liga(btnConsProdERP, &TfmConfiguraEC::btnConsProdERPClick);
  liga(btnConsProdAPI, &TfmConfiguraEC::btnConsProdAPIClick);
  liga(BitBtn1, &TfmConfiguraEC::BitBtn1Click);
  liga(btnExporta, &TfmConfiguraEC::btnExportaClick);
  liga(SBCliPasta, &TfmConfiguraEC::SBCliPastaClick);
  EscolheArquivoClientes = [this](const QString& inicio) {
    return QFileDialog::getSaveFileName(this, "Arquivo de Clientes", inicio,
                                        "CSV (*.csv);;Todos (*)");
  };
}

// --- request tester ---

void TfmConfiguraEC::btnReqEnviarClick() {
  CursorEspera espera;
  EnviaRequisicao();
}

void TfmConfiguraEC::EnviaRequisicao() {
  static const net::HttpMethod kMetodos[] = {net::HttpMethod::Get, net::HttpMethod::Post,
                                             net::HttpMethod::Put, net::HttpMethod::Delete};
  try {
    const std::vector<std::string> parametros =
        EmBranco(mReqParametros) ? std::vector<std::string>{} : Linhas(mReqParametros);
    net::HttpClient cliente(ferramentas::EnderecoRequisicao(
        edtReqEndereco->text().toStdString(), edtReqBusca->text().toStdString(), parametros));
    net::HttpRequest requisicao(cliente);
    requisicao.SetMethod(kMetodos[std::max(0, cbReqMetodo->currentIndex()) % 4]);
    if (!EmBranco(mReqCabecalho))
      for (const std::string& linha : Linhas(mReqCabecalho))
        if (auto cabecalho = ferramentas::CabecalhoRequisicao(linha))
          requisicao.AddHeader(cabecalho->first, cabecalho->second);
    requisicao.ClearBody();
    requisicao.SetBody(mReqBody->toPlainText().toStdString(), "application/json");
    requisicao.SetBodyWithGet(true);
    const net::HttpResponse& resposta = requisicao.Execute();
    mReqResponse->clear();
    const integracao::JsonNode json = integracao::LeJson(resposta.Content());
    mReqResponse->appendPlainText(QString::fromStdString(
        json.IsNil() ? resposta.Content()
                     : json.Value().dump(2, ' ', false, net::Json::error_handler_t::replace)));
  } catch (const std::exception& e) {
    Mensagem("Não foi possível fazer a requisição. " + QString::fromStdString(e.what()), true);
  }
}

// --- Tray products ---

void TfmConfiguraEC::btnConsProdERPClick() {
  if (!ConectaBase()) return;
  CDSProdutosTray->EmptyDataSet();
  CDSProdutosAPI->EmptyDataSet();
  const integracao::ProdutosExportaveis selecao(ferramentas::Codigos(CodigosTabelas()),
                                                ferramentas::Codigos(CodigosDepositos()),
                                                ferramentas::Codigos(CodigosColecoes()));
  db::TJovQuery query;
  query.SetDatabase(FConexaoJov.get());
  integracao::DefineSQL(
      query, {"SELECT DISTINCT PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM ",
              "FROM " + integracao::ChecaIdentificador(DBLocal("PA_ITEN")) + " PAITEN ",
              "INNER JOIN " + integracao::ChecaIdentificador(DBLocal("TABPRECO")) +
                  " TABPRECO ON (PAITEN.CODIGO = TABPRECO.CODIGO) ",
              "INNER JOIN " + integracao::ChecaIdentificador(DBLocal("PRODUTO")) +
                  " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ",
              "WHERE PAITEN.CODIGO = :CODIGO", "AND TABPRECO.REGIAO IN (" + selecao.Tabelas() + ")",
              "AND PAITEN.DEPOSITO IN (" + selecao.Depositos() + ")", "AND PAITEN.ATIVO = 'S'",
              "AND PRODUTO.ATIVO = 'S'", "AND TABPRECO.TIPO = 'P'"});
  if (selecao.ComColecoes()) query.SQL().Add("AND PRODUTO.COLECAO IN (" + selecao.Colecoes() + ")");
  query.SQL().Add("ORDER BY PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM");
  query.ParamByName("CODIGO").SetAsString(rtl::Trim(edtProdERP->text().toStdString()));
  selecao.Liga(query);
  for (query.Open(); !query.Eof(); query.Next()) {
    const std::string codigo = Campo(query, "CODIGO"), cor = Campo(query, "COR"),
                      tam = Campo(query, "TAM");
    CDSProdutosTray->Append();
    CDSProdutosTray->FieldByName("CODIGO").SetAsString(codigo);
    CDSProdutosTray->FieldByName("COR").SetAsString(cor);
    CDSProdutosTray->FieldByName("TAM").SetAsString(tam);
    CDSProdutosTray->FieldByName("SKU").SetAsString(ferramentas::SkuTray(codigo, cor, tam));
    CDSProdutosTray->Post();
  }
  grdProdutosTray->Atualiza();
  grdProdutosAPI->Atualiza();
}

void TfmConfiguraEC::btnConsProdAPIClick() {
  CursorEspera espera;
  CDSProdutosAPI->EmptyDataSet();
  std::string referencias;
  for (CDSProdutosTray->First(); !CDSProdutosTray->Eof(); CDSProdutosTray->Next())
    referencias +=
        (referencias.empty() ? "" : ",") + net::PercentEncode(Campo(*CDSProdutosTray, "SKU"));
  CriaObjetosREST();
  struct Libera {
    TfmConfiguraEC* janela;
    ~Libera() { janela->LiberaObjetosREST(); }
  } libera{this};
  const net::HttpResponse& resposta = ExecutaRequisicao(
      "GET",
      "/products/variants?access_token=" + net::PercentEncode(edtToken->text().toStdString()) +
          "&limit=50&page=" + net::PercentEncode(rtl::Trim(Edit1->text().toStdString())) +
          "&reference=" + referencias,
      nullptr);
  if (!StatusRetorno(200)) return;
  const integracao::JsonNode variantes = integracao::LeJson(resposta.Content())["Variants"];
  for (std::size_t i = 0; i < variantes.Count(); ++i) {
    const integracao::JsonNode variante = variantes[i]["Variant"];
    if (variante.IsNil()) continue;
    CDSProdutosAPI->Append();
    CDSProdutosAPI->FieldByName("ID_ECOM").SetAsString(
        integracao::LeCampoJSON(variante, "id", true));
    CDSProdutosAPI->FieldByName("SKU").SetAsString(
        integracao::LeCampoJSON(variante, "reference", true));
    CDSProdutosAPI->Post();
  }
  for (CDSProdutosTray->First(); !CDSProdutosTray->Eof(); CDSProdutosTray->Next()) {
    if (!CDSProdutosAPI->Locate("SKU", data::Value(Campo(*CDSProdutosTray, "SKU")))) continue;
    CDSProdutosAPI->Edit();
    for (const char* c : {"CODIGO", "COR", "TAM"})
      CDSProdutosAPI->FieldByName(c).SetAsString(Campo(*CDSProdutosTray, c));
    CDSProdutosAPI->Post();
  }
  CDSProdutosAPI->First();
  grdProdutosAPI->Atualiza();
}

void TfmConfiguraEC::BitBtn1Click() {
  if (!desktop::Pergunta(this, QString::fromUtf8(kTitulo),
                         "Deseja atualizar o ID_ECOM dos produtos no ERP?"))
    return;
  if (!FConexaoJov->Connected() && !ConectaBase()) return;
  const std::vector<std::string> depositos = ferramentas::Codigos(CodigosDepositos());
  db::TJovQuery query;
  query.SetDatabase(FConexaoJov.get());
  for (CDSProdutosAPI->First(); !CDSProdutosAPI->Eof(); CDSProdutosAPI->Next()) {
    const std::string sku = Campo(*CDSProdutosAPI, "SKU");
    if (rtl::Trim(Campo(*CDSProdutosAPI, "CODIGO")).empty()) {
      integracao::LogServico(
          "Não gravado o ID_ECOM do produto " + sku + ": nenhum item do ERP com este SKU", "I");
      continue;
    }
    try {
      integracao::DefineSQL(
          query,
          {"UPDATE " + integracao::ChecaIdentificador(DBLocal("PA_ITEN")) + " SET ",
           "ID_ECOM = :ID_ECOM", "WHERE CODIGO = :CODIGO", "AND COR = :COR", "AND TAM = :TAM",
           "AND ATIVO = 'S'",
           "AND DEPOSITO IN (" + integracao::MarcadoresLista("DEPOSITO", depositos.size()) + ")"});
      for (const char* c : {"ID_ECOM", "CODIGO", "COR", "TAM"})
        query.ParamByName(c).SetAsString(Campo(*CDSProdutosAPI, c));
      integracao::LigaLista(query, "DEPOSITO", depositos);
      query.ExecSQL();
      FTransactionJov->CommitRetaining();
      integracao::LogServico("Gravado o ID_ECOM do produto " + sku, "I");
    } catch (const std::exception& e) {
      try {
        FTransactionJov->RollbackRetaining();
      } catch (const std::exception&) {
        // The next row's statement reports a connection that is gone.
      }
      integracao::LogServico(
          "Não foi possível gravar o ID_ECOM do produto " + sku + ". Exceção " + e.what(), "E");
    }
  }
}

// --- customer file ---

void TfmConfiguraEC::SBCliPastaClick() {
  const QString inicio = edtArqClientes->text().trimmed().isEmpty()
                             ? QString::fromStdString(rtl::ProgramFolder())
                             : edtArqClientes->text();
  const QString arquivo = EscolheArquivoClientes(inicio);
  if (!arquivo.isEmpty()) edtArqClientes->setText(arquivo);
}

void TfmConfiguraEC::btnExportaClick() {
  PBExportaClientes->setValue(0);
  const std::string arquivo = edtArqClientes->text().trimmed().toStdString();
  if (arquivo.empty() || !ConectaBase()) return;
  struct Fim {
    TfmConfiguraEC* janela;
    ~Fim() {
      try {
        janela->FConexaoJov->Close();
      } catch (const std::exception&) {
        // A lost connection is closed already.
      }
      janela->Mensagem("Fim do Processo");
    }
  } fim{this};
  std::string texto;
  {
    db::TJovQuery query;
    query.SetDatabase(FConexaoJov.get());
    integracao::DefineSQL(query,
                          {"SELECT CL.NOME, CL.EMAIL, CL.CNPJ, CL.TIPO", "FROM ENTIDADE_001 CL",
                           "WHERE CL.ATIVO = 'S'", "AND EXISTS (SELECT 1 FROM NOTA_001 NF ",
                           "WHERE CL.CODCLI = NF.CODCLI", "AND NF.DT_EMISSAO >= :DTEMISSAO",
                           "AND NF.IMPRESSO <> 'C' AND NF.IMPRESSO <> 'D')"});
    query.ParamByName("DTEMISSAO").SetAsDate(std::floor(DtInicial->Date()));
    data::ClientDataSet clientes;
    query.Open();
    clientes.CopyFrom(query);
    query.Close();
    if (clientes.RecordCount() > 0) {
      PBExportaClientes->setMaximum(clientes.RecordCount());
      texto = std::string(ferramentas::kCabecalhoClientes) + "\r\n";
      int n = 0;
      for (clientes.First(); !clientes.Eof(); clientes.Next()) {
        texto += ferramentas::LinhaCliente(Campo(clientes, "NOME"), Campo(clientes, "EMAIL"),
                                           Campo(clientes, "CNPJ"), Campo(clientes, "TIPO"),
                                           ferramentas::SenhaAleatoria()) +
                 "\r\n";
        PBExportaClientes->setValue(++n);
      }
    }
  }
  // The file holds password hashes: readable by its owner only.
  if (!rtl::WriteFileAtomic(arquivo, texto, 0600))
    throw std::runtime_error("Não foi possível gravar o arquivo " + arquivo);
}
