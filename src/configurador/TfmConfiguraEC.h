#pragma once
// The configurator's window "Configurador E-Commerce": edits the service's settings file
// "JovECommerce.INI", picks ERP selections, authorises platforms and looks up order
// statuses. The controls are public under their system names, as other tools and the
// tests reach them.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "configurador/ServicoControle.h"
#include "integracao/JsonNode.h"
#include "integracao/TDadosConexao.h"
#include "integracao/TListaObjetos.h"
#include "jovlib/desktop/Mensagens.h"
#include "net/HttpResponse.h"
#include "net/Json.h"
#include "rtl/IniFile.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QToolButton;
class QWidget;
class CursorEspera;
class AbaImportacao;

namespace db {
class TJovDatabase;
class TJovTransaction;
}  // namespace db
namespace data {
class ClientDataSet;
}
namespace desktop {
class TJovDateEdit;
class TJovDBGrid;
}  // namespace desktop
namespace net {
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace net

// Indexes of the export boxes, in the settings file's order of their keys.
enum CaixaExporta {
  exProdutos,
  exMateriais,
  exCoresTamanhos,
  exClientes,
  exAlteraDescricao,
  exRastreamento,
  exTabelasPrecos,
  exOBSProduto,
  exCategorias,
  exMVA,
  exMarcaProduto,
  exSalvarExcecao,
  exCondicaoPag,
  exFormaPag,
  exQuantidade
};

// Defaults of the OAuth settings ([OAuth] in the settings file). The Varejo Online app's
// id and secret are those of the installation's own registration.
inline constexpr const char* kVarejoHostPadrao = "https://integrador.varejonline.com.br";
inline constexpr const char* kVarejoClientIdPadrao = "";
inline constexpr const char* kVarejoClientSecretPadrao = "";
inline constexpr const char* kVarejoRedirectPadrao = "https://www.jov.com.br/";
inline constexpr const char* kNuvemHostPadrao = "https://www.tiendanube.com";

class TfmConfiguraEC : public QDialog {
  Q_OBJECT

 public:
  explicit TfmConfiguraEC(QWidget* parent = nullptr);
  ~TfmConfiguraEC() override;

  // The start-up sequence: connection, field lists, companies, settings, layout.
  void FormCreate();

  // --- settings file ---
  void CarregaConfiguracao();
  void ValoresIniciais();
  // Writes the settings file; false (with a message) when it was not written.
  bool Grava();
  void Recarrega();
  const std::string& ArquivoINI() const { return FArquivoINI; }

  // --- ERP connection ---
  // Reads "Jov.INI" where the service reads it; false when it is not there.
  bool BuscaDadosConexao();
  bool ConectaBase();
  std::string DBLocal(const std::string& tabela) const;
  void CarregaEmpresas();
  void CarregaArqLocal();
  db::TJovDatabase& Conexao() { return *FConexaoJov; }

  // --- first tab ---
  void AjustaCamposPlataforma();
  int Plataforma() const;

  // --- default values ---
  // False when the ERP could not be reached.
  bool CarregaCamposTabelas();
  void AdicionaDadoPadrao(TListaDadosPadrao& lista, const std::string& linha);
  void CarregaGradesCampos(int tabela);
  void MostraValorPadrao(const QString& campo, int tabela);
  void GravaValorPadrao();
  void MoveCampoDireita();
  void MoveCampoEsquerda();
  TListaDadosPadrao* ListaPadrao(int tabela);

  // --- selections ---
  void CarregaDepositos(const std::string& codigos);
  void CarregaTabelasPreco(const std::string& codigos);
  void CarregaColecoes(const std::string& codigos);
  void CarregaGruposMaterial(const std::string& codigos);
  std::string CodigosDepositos() const;
  std::string CodigosTabelas() const;
  std::string CodigosColecoes() const;
  void MoveLinhaGrade(QTableWidget* origem, QTableWidget* destino);
  void cbEmpresaClick();
  void TrocaEmpresa();

  // --- authorisation and status look-ups ---
  void btnSolAutClick();
  void btnBuscarStatusClick();
  void BuscaStatus();
  // Shows `texto` again in the status combo after its list changed, as its entry if it has one.
  static void MantemStatus(QComboBox* combo, const QString& texto);
  // The Varejo Online form's answer: the code found after "code=" in what was pasted.
  static std::string CodigoDaResposta(const std::string& resposta);
  void CriaObjetosREST();
  // The platform's reply, for the caller to test and read (integracao::LeJson).
  const net::HttpResponse& ExecutaRequisicao(const std::string& metodo, const std::string& caminho,
                                             const net::Json* corpo, bool semAutorizacao = false);
  bool StatusRetorno(int codigo) const;
  void LiberaObjetosREST();

  // --- service control and restart task (ServicoControle.cpp) ---
  // Finds the service installed from this folder (and locks the name edits to it); true
  // when a service of the typed name exists but runs another program.
  bool LocalizaServico();
  // Reads the state, shows it and enables the commands that fit it; answers the text.
  std::string StatusServico();
  void btnServInstalaClick();
  void btnServDesinstalaClick();
  void btnServIniciaClick() { AcaoServico(true); }
  void btnServPararClick() { AcaoServico(false); }
  void AcaoServico(bool iniciar);
  // False (with a message) when the helper failed or the elevation was refused.
  bool AgendaReinicio(configurador::OperacaoAgenda operacao);
  // After a save: creates, deletes or moves the restart task as the service tab shows it.
  void SincronizaAgenda();
  void cbAgendaClick();
  void edtHrReinicioExit();
  // The privileged helper and the service manager (tests replace them).
  configurador::ExecutorAjudante ExecutaAjudante = configurador::ExecutorPadrao();
  configurador::FabricaGerenciador CriaGerenciador = configurador::FabricaPadrao();
  // The service program beside this one.
  std::string ProgramaServico;

  // --- log viewer (LogViewer.cpp) ---
  void CarregaLog();
  void LeArquivoLog(const std::string& caminho);
  std::string ArquivoLog() const;
  static std::string CampoLog(const std::string& linha, int n);
  void CBMonitoraClick();
  bool LinhaDeErro(int linha) const;

  // Opens an address in the system browser (tests replace it).
  std::function<void(const QString&)> AbreNavegador;
  // Asks for the Varejo Online redirect address or code; nullopt when closed without one
  // (tests replace it).
  std::function<std::optional<QString>(const QString& endereco)> PedeCodigoAutorizacao;

  // --- controls: first tab ---
  QTabWidget* PCConfigura;
  QComboBox* cbComunicacoes;
  QGroupBox* gbAcesso;
  QLabel* lblEndereco;
  QLineEdit* EdtEndereco;
  QLabel* lblUsuario;
  QLineEdit* EdtUsuario;
  QLabel* lblSenha;
  QLineEdit* EdtSenha;
  QLabel* lblCodAut;
  QLineEdit* edtCodAut;
  QLabel* lblToken;
  QLineEdit* edtToken;
  QLabel* lblEmpresa;
  QComboBox* cbEmpresa;
  QLabel* lblPorta;
  QLineEdit* edtPorta;
  QCheckBox* cbCertSSL;
  QPushButton* btnSolAut;
  QLineEdit* edtUsuarioNuvem;
  QGroupBox* gbImporta;
  QLabel* lblDataInicial;
  desktop::TJovDateEdit* edtDataInicial;
  QLabel* lblIdPlataforma;
  QComboBox* cbIdPlataforma;
  QLabel* lblStatusPed;
  QComboBox* edtStatusPed;
  QPushButton* btnBuscarStatus;
  QLabel* lblVencBoleto;
  QLineEdit* edtVencBoleto;
  QCheckBox* cbPrecosSite;
  QCheckBox* cbAlteraClientes;
  QCheckBox* cbDescontoSite;
  QGroupBox* gbExporta;
  QCheckBox* cbExporta[exQuantidade];
  QLabel* lblTipoCliente;
  QLineEdit* edtTipoCliente;
  QLineEdit* edtCor;
  QLineEdit* edtTamanho;
  QLineEdit* edtGrupoCliente;

  // --- controls: default values ---
  QButtonGroup* rgTabelas;
  QTableWidget* sgCampos;
  QTableWidget* sgSelecionados;
  QLineEdit* edtCampoSelecionado;
  QLineEdit* edtValorPadrao;
  QPushButton* btnGravarPadrao;

  // --- controls: selections ---
  QTabWidget* PCOutras;
  QTableWidget* sgDepositos;
  QTableWidget* sgDepositosSel;
  QTableWidget* sgTabelas;
  QTableWidget* sgTabelasSel;
  QTableWidget* sgColecoes;
  QTableWidget* sgColecoesSel;
  QGroupBox* gbColecoes;
  QGroupBox* gbColecoesSel;
  QLineEdit* edtPastaProdutos;
  QLineEdit* edtPastaCores;

  // --- controls: service tab (the keys this window saves) ---
  QLineEdit* edtTempo;
  QLineEdit* edtProxyEndereco;
  QLineEdit* edtProxyPorta;
  QCheckBox* cbReinicia;
  QTimeEdit* edtHoraReinicio;

  QLabel* LStatus;
  QLineEdit* edtNomeExibicao;
  QLineEdit* edtNomeServico;
  QPushButton* btnServInstala;
  QPushButton* btnServDesinstala;
  QPushButton* btnServInicia;
  QPushButton* btnServParar;

  // --- controls: log tab ---
  QDateEdit* DTPDtLog;
  QCheckBox* CBMonitora;
  QCheckBox* CBErros;
  desktop::TJovDBGrid* DBGrid1;
  std::unique_ptr<data::ClientDataSet> CDSLogs;
  QTimer* Timer1;

  // --- the receivables import (hidden tab) ---
  AbaImportacao* FAbaImportacao = nullptr;

  QPushButton* btnRecarregar;
  QPushButton* btnGravar;
  QPushButton* btnFechar;

  // --- hidden tools: request tester, Tray products, customer file (FerramentasOcultas.cpp) ---
  void btnReqEnviarClick();
  void btnConsProdERPClick();
  void btnConsProdAPIClick();
  void BitBtn1Click();
  void btnExportaClick();
  void SBCliPastaClick();
  QComboBox* cbReqMetodo;
  QLineEdit* edtReqEndereco;
  QLineEdit* edtReqBusca;
  QPushButton* btnReqEnviar;
  QPlainTextEdit* mReqParametros;
  QPlainTextEdit* mReqCabecalho;
  QPlainTextEdit* mReqBody;
  QPlainTextEdit* mReqResponse;
  QLineEdit* edtProdERP;
  QPushButton* btnConsProdERP;
  QPushButton* btnConsProdAPI;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;
  desktop::TJovDBGrid* grdProdutosTray;
  desktop::TJovDBGrid* grdProdutosAPI;
  std::unique_ptr<data::ClientDataSet> CDSProdutosTray, CDSProdutosAPI;
  desktop::TJovDateEdit* DtInicial;
  QLineEdit* edtArqClientes;
  QToolButton* SBCliPasta;
  QProgressBar* PBExportaClientes;
  QPushButton* btnExporta;
  // Asks for the customer file's name (tests replace it); empty when none was chosen.
  std::function<QString(const QString& inicio)> EscolheArquivoClientes;

  // --- Magento product deletion, tab "Excluir itens" (ExclusaoProdutos.cpp) ---
  void btnConsultaDelecaoClick();
  // Deletes (or, after a listing in check mode, only checks) the listed products.
  void btnExcluiProdClick();
  QLineEdit* edtDeposito;
  QCheckBox* cbConferencia;
  QPushButton* btnConsultaDelecao;
  QPushButton* btnExcluiProd;
  QPushButton* BtnConfere;
  desktop::TJovDBGrid* DBGrid3;
  std::unique_ptr<data::ClientDataSet> CDSProdutosDel;

  // State shown to the tests.
  std::string FEmpresa;
  std::string FTokenSegTray;
  std::string FToken;
  bool FbAgenda = false;
  std::string FsHoraInicio = "00:01";
  TListaDadosPadrao FLstPedido, FLstPedItem, FLstEntidade;
  TListaArqLocal FLstArqLocal;
  // Whether the settings file (or its absence) has been read since start-up; a window
  // that has not read it does not write over it.
  bool FCarregado = false;
  // The window's values as they were read, to write only what was edited since.
  std::vector<rtl::IniFile::Change> FMudancasCarregadas;
  // OAuth settings read from the settings file ([OAUTH]); kept as they are when saving.
  std::string FVarejoHost, FVarejoClientId, FVarejoClientSecret, FVarejoRedirect;
  std::string FNuvemHost;

 private:
  void MontaJanela();
  QWidget* MontaAbaAcesso();
  QWidget* MontaAbaPadroes();
  QWidget* MontaAbaOutras();
  QWidget* MontaAbaServico();
  QWidget* MontaAbaLogs();
  void LigaSinaisServicoELog();
  void IniciaServico();
  std::string LeEstadoServico();
  // Whether the service manager answers; without it (no systemd) says so once.
  bool GerenciadorDisponivel();
  bool FAvisouSemSystemd = false;
  void IniciaLog();
  void ConcluiComando(const configurador::ResultadoAjudante& r, const std::string& acao,
                      CursorEspera& espera);
  void MontaGrupoAcesso(QWidget* pai);
  void MontaGrupoImporta(QWidget* pai);
  void MontaGrupoExporta(QWidget* pai);
  QWidget* MontaParSelecao(const QString& esquerda, const QString& direita, QTableWidget*& grade,
                           QTableWidget*& selecionadas, QGroupBox** gbEsq = nullptr,
                           QGroupBox** gbDir = nullptr);
  void LigaSinais();

  // Runs a handler; a failure it does not catch is reported in an error box.
  void Protegido(const std::function<void()>& acao);
  void Mensagem(const QString& texto, bool informacao = false);
  // Runs a handler of several loads: what they tell (and a failure it does not catch) is
  // shown once, in one box, at its end.
  void Agrupado(const std::function<void()>& acao);
  void Avisa(QMessageBox::Icon icone, const QString& texto);
  // Whether the ERP has the table of a list; a missing one is told once per window.
  bool TabelaDaLista(const std::string& tabela, const char* lista);
  // The import group's right-hand column, at its design place or 22 pixels right of it.
  void ColocaColunaImporta(bool esquerda);

  void CarregaValores(const rtl::IniFile& ini);
  void LeDadosPadrao(const std::vector<std::string>& linhas);
  void LimpaValoresPadrao(TListaDadosPadrao& lista);
  void GravaValoresPadrao(std::vector<rtl::IniFile::Change>& mudancas,
                          const TListaDadosPadrao& lista, const std::string& tabela) const;
  std::vector<rtl::IniFile::Change> MudancasGravacao() const;
  std::vector<rtl::IniFile::Change> MudancasEditadas(const rtl::IniFile& ini) const;
  bool CarregaSelecao(QTableWidget* grade, QTableWidget* selecionadas, const std::string& campo,
                      const std::string& tabela, const char* lista, const std::string& codigos);

  void AutorizaVarejoOnline();
  void GeraTokenETray();
  void GeraTokenNuvemShop();
  void BuscaStatusWeb(int plataforma, CursorEspera& espera);
  void BuscaStatusIderis(CursorEspera& espera);
  bool PaginaStatus(const std::string& metodo, const std::string& caminho, const std::string& lista,
                    const char* id, const char* nome, CursorEspera& espera, int* lidos);
  // Runs one request on a short-lived client (authorisation); the reply stays readable.
  net::HttpResponse RequisicaoAvulsa(const std::string& url, const net::Json& corpo);
  // True, with a message naming the member, when a member of `membros` that the reply has
  // lacks its shape (integracao::FormatoToken, FormatoId): the reply then fills no field.
  using FormatoValor = bool (*)(std::string_view);
  bool RecusaFormato(const integracao::JsonNode& json,
                     std::initializer_list<std::pair<const char*, FormatoValor>> membros);

  // Hidden tools and product deletion: their tabs and signals.
  QWidget* MontaAbaRequisicoes();
  QWidget* MontaAbaProdutosTray();
  QWidget* MontaAbaExportacaoInicial();
  QWidget* MontaAbaExclusao();
  void LigaSinaisFerramentas();
  void LigaSinaisExclusao();
  void MostraAbaExclusao();
  // Binds the listed products to the grid, with the columns' titles and widths.
  void MostraProdutosDel();
  void EnviaRequisicao();
  // Whether the listed products were listed in check mode ("Conferência").
  bool FbConferenciaDel = false;

  std::string FArquivoINI;
  TDadosConexao FDadosConexao;
  // Messages held while a grouped step runs, and tables already told missing.
  int FAgrupando = 0;
  std::vector<desktop::Mensagem> FPendentes;
  std::set<std::string> FTabelasAusentes;
  std::unique_ptr<db::TJovDatabase> FConexaoJov;
  std::unique_ptr<db::TJovTransaction> FTransactionJov;
  std::unique_ptr<net::HttpClient> FRESTClient;
  std::unique_ptr<net::HttpRequest> FRESTRequest;
  // The platform's fixed authentication, put on every request (query or header).
  struct ParametroFixo {
    bool consulta;
    std::string nome, valor;
  };
  std::vector<ParametroFixo> FParamFixos;
  int FPosLst = -1;
  // Deposits, price tables, collections: loaded from the ERP since the file was read.
  bool FGradeCarregada[3] = {false, false, false};
};
