#pragma once
// The base class of every platform connector: the settings, the ERP connection, the
// client datasets and the fixed sequence of one integration pass. A connector derives
// from it, implements ConectaEndereco, BuscaDados and CarregaCDS, overrides the steps
// its platform supports, and reads the settings and fills the datasets directly.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "integracao/Configuracao.h"
#include "integracao/ConsultasERP.h"
#include "integracao/ProdutosExportaveis.h"
#include "integracao/RegistroMD5.h"
#include "integracao/ResultadoPassagem.h"
#include "integracao/TComunicacao.h"
#include "integracao/TDadosConexao.h"
#include "integracao/TListaObjetos.h"
#include "rtl/DateTime.h"

namespace data {
class ClientDataSet;
class DataSet;
}  // namespace data
namespace integracao {
class PassLock;
enum class LockResult;
}  // namespace integracao
namespace db {
class SavepointGuard;
class TJovDatabase;
class TJovTransaction;
class TJovQuery;
}  // namespace db

// What writing imported customers and orders does differently per platform. A connector
// overrides RegrasGravacao() to switch on what applies to it; the core never asks which
// platform it runs.
struct RegrasGravacao {
  // Where an item's price comes from when the store's prices are not kept.
  enum class PrecoItem {
    Ajusta,          // AjustaPrecoItem: the ERP's price rules
    TabelaDoPedido,  // the order's TAB_PRE table (without a default region)
    TabelaPadrao,    // the "[PADRAO_PEDIDO]" TAB_PRE table, when set
  };
  bool clienteSemNumeros = false;    // NUM_END, NUM_ENT, NUM_COB left out of customer writes
  bool comissoes = false;            // commission rows for new customers and orders
  bool pedido4 = false;              // a PEDIDO4 row with each order
  bool reservas = false;             // PED_RESERVA rows with each order
  bool historicoCliente = false;     // an updated customer keeps its HISTORICO (or the default)
  bool ordemPorLinha = false;        // item ORDEM counts lines from 1
  bool itensMateriais = false;       // items are materials (TIPO "M")
  bool chaveArtCli = false;          // the order's platform key is ART_CLI (shown as RIS)
  bool representantePadrao = false;  // a default CODREP wins; DT_ALTERA stamped
  bool clientesDoErp = false;        // customer rows name ERP customers (CLIERP): never written
  PrecoItem preco = PrecoItem::Ajusta;
};

// The settings (Configuracao) are a base: connectors read them as their own fields.
class TProcJovECommerce : public TConector, protected integracao::Configuracao {
 public:
  TProcJovECommerce();
  ~TProcJovECommerce() override;
  TProcJovECommerce(const TProcJovECommerce&) = delete;
  TProcJovECommerce& operator=(const TProcJovECommerce&) = delete;

  // One complete pass; true when it ended with "Termino da Execução com Sucesso".
  bool Executa() final;
  void CalculosMemoria(const std::string& psMensagem);

  // Called between the steps of a pass: the worker hands in its pause gate here so that
  // a pause takes effect at the next step boundary, never inside a step.
  void SetPauseCheck(std::function<void()> check) final { pauseCheck_ = std::move(check); }
  // A stop makes the next step answer false, so the pass ends failed and writes nothing more.
  void SetStopCheck(std::function<bool()> stop) final { stopCheck_ = std::move(stop); }

  TComunicacao Comunicacao() const { return FComunicacao; }
  bool OutraExecucaoEmAndamento() const final { return FOutraExecucao; }

 protected:
  // Steps of the pass, in slot order.
  virtual bool ConectaEndereco() = 0;
  virtual bool BuscaDados() = 0;
  virtual bool CarregaCDS() = 0;
  virtual bool BuscaDadosINI();
  virtual bool GravaDados();
  virtual bool ExportaDados();
  virtual bool GravaRetorno() { return true; }
  virtual bool EnviaProdutos() { return true; }
  virtual bool EnviaTabelasPrecos() { return true; }
  virtual bool EnviaMateriais() { return true; }
  virtual bool EnviaTamanhos() { return true; }
  virtual bool EnviaCategorias() { return true; }
  virtual bool EnviaMarcas() { return true; }
  virtual bool EnviaCores() { return true; }
  virtual bool EnviaClientes() { return true; }
  virtual bool EnviaPedidos() { return true; }
  virtual bool EnviaFormasPagamentos() { return true; }
  virtual bool EnviaCondicoesPagamentos() { return true; }
  virtual bool BuscaClientes() { return true; }
  virtual void EnviaImagem(const std::string& psArquivo64, const std::string& psCodigo,
                           const std::string& psIdSite, const std::string& psDescricao);
  virtual void DadosProduto();
  virtual void DadosCores(data::ClientDataSet& FDadosCores);
  virtual RegrasGravacao Regras() const { return {}; }

  // Settings and connection files.
  void BuscaDadosConexao();
  bool ConectaBase();
  void GravaDataINI();
  static std::string ArquivoINI();

  // Schema of the ERP and the client datasets built from it.
  bool MontaClientDataSets();
  void DadosClientes(data::ClientDataSet& dataSet);
  // An integration column the settings need, and the setting (or step) that needs it.
  struct CampoNecessario {
    bool condicao;
    const char* tabela;
    const char* campo;
    int tamanho;
    const char* ajuste;
  };
  std::vector<CampoNecessario> CamposNecessarios() const;
  // Adds the columns the settings need that the ERP lacks; a column it cannot add is one
  // "E" line naming table, column and the setting that needs it.
  bool VerificaCampos();
  bool CriaCampo(const std::string& tabela, const std::string& campo, int tamanho,
                 const std::string& ajuste = "");
  bool ExisteTabela(const std::string& tabela);
  std::string NomePlataforma() const;

  // A query on the pass's connection, for connectors and the base's own statements.
  std::unique_ptr<db::TJovQuery> NovaQuery();

  // Physical table names, the ERP look-ups (one object on the pass's connection; the
  // Busca.../Existe... members below ask it) and the order updates.
  integracao::ConsultasERP& ERP();
  std::string DBLocal(const std::string& tabela) const;
  void CarregaArqLocal();
  std::string BuscaParametro(const std::string& Tipo, int Codigo);
  void CarregaParametros();
  std::string BuscaCodigoRepresentante(const std::string& CNPJ);
  std::string BuscaNomeRepresentante(const std::string& CodRep);
  std::string BuscaHistoricoMoeda(const std::string& Tipo, const std::string& Abrev);
  bool ExistePedido4(const std::string& Numero);
  bool ExistePedidoCliente(const std::string& PedCli);
  bool ExisteProduto(const std::string& Codigo);
  bool ExisteTransportadora(const std::string& Codigo);
  void AtualizaStatusPedido(const std::string& Numero, const std::string& Status);
  void LiberaFinanceiro(const std::string& Numero);
  bool CancelaPedido(const std::string& Numero);

  // Code numbering from CODIGOS, on a connection of its own that commits at once.
  void ProximoCodigo(const std::string& Tabela, const std::string& Campo, std::string& Codigo,
                     int Tamanho);

  // Writing imported customers and orders.
  bool BuscaCliente(const std::string& CodCli, const std::string& CNPJ, std::string& Codigo);
  void GravaCEP();
  bool BuscaPedido(const std::string& Chave, const std::string& CodCli, std::string& Numero);
  void BuscaRegiaoPadrao(std::string& Regiao);
  double BuscaPreco(const std::string& Regiao, const std::string& Codigo);
  void AjustaPrecoItem(db::TJovQuery& item);

  // Logs.
  void RegistraLog(const std::string& mensagem, const std::string& tipo);
  // Status 0 done, 1 failed. Nothing happens when the ERP has no LOG_INTEGRACAO table.
  // During the export steps a record is sent again every pass while refused: a failed event
  // of a record (a key) is written once while it stands, as RegistraEventoUmaVez does.
  void GravaLogIntegracao(const std::string& chave, const std::string& integracao,
                          const std::string& evento, const std::string& descricao, int status);
  // One happening as the connectors report it: the daily-log line (type "I" when it went
  // well, "E" when it failed) and the LOG_INTEGRACAO event (done or failed) in one call.
  void RegistraEvento(const std::string& mensagem, const std::string& chave,
                      const std::string& integracao, const std::string& evento,
                      const std::string& descricao, bool sucesso);
  // A failure seen again at every pass: the line is logged each time, the failed event
  // only when the latest event of this key, integration and event is not a failure already.
  void RegistraEventoUmaVez(const std::string& mensagem, const std::string& chave,
                            const std::string& integracao, const std::string& evento,
                            const std::string& descricao);
  // A failure so reported that stands no more (the record went through): a done event with
  // `descricao`, written only when the latest event is that failure, so that a later failure
  // is reported again.
  void FalhaSuperada(const std::string& chave, const std::string& integracao,
                     const std::string& evento, const std::string& descricao);
  // A failed event written and committed before its outcome is known (a mark that a later
  // step removes): not a problem of the pass by itself. Raises when it cannot be written;
  // false, nothing written, without a LOG_INTEGRACAO table.
  bool MarcaLogIntegracao(const std::string& chave, const std::string& integracao,
                          const std::string& evento, const std::string& descricao);
  // Removes every event of this key, integration and event, committed at once; raises on
  // failure.
  void ApagaLogIntegracao(const std::string& chave, const std::string& integracao,
                          const std::string& evento);
  // A value a later pass reads back exactly as given (a platform id), kept as a done row of
  // its own whose description is the value itself, neither masked nor cut: the one row of
  // this key, integration and event, committed at once. Raises when it cannot be written (a
  // value longer than the column included); false, nothing written, without the table.
  bool GuardaValorLog(const std::string& chave, const std::string& integracao,
                      const std::string& evento, const std::string& valor);
  // The values so kept for this integration and event, (key, value), oldest first; none
  // without the table. Raises when they cannot be read.
  std::vector<std::pair<std::string, std::string>> ValoresGuardadosLog(
      const std::string& integracao, const std::string& evento);
  // The same for a connector that reports in LOG_INTEGRACAO only (no daily-log line); the
  // pass counts the failure as a problem every time.
  void GravaFalhaUmaVez(const std::string& chave, const std::string& integracao,
                        const std::string& evento, const std::string& descricao);
  // Something dated `data` failed and must be read again: the start date written back
  // for the next pass does not move past it.
  void MantemNaJanela(rtl::TDateTime data);
  // Every "E" line and failed event counts as a problem of the pass: the pass then ends
  // "com Problemas" even when each step could run.
  bool HouveProblemas() const { return FResultado.HouveProblemas(); }

  // The product rows the settings select for export.
  integracao::ProdutosExportaveis Exportaveis() const { return {FTabela, FDeposito, FColecao}; }

  // Product and category write-back. GravaIDMD5Item is the one writer of a platform id
  // and row digest into PA_ITEN: it commits retaining on the pass's transaction, and
  // raises db::DatabaseError when the statement fails (other errors before it).
  void GravaIDMD5Item(const integracao::VinculoProduto& vinculo);
  // The same with the platform id in `colunaId` (a plain column name) instead of ID_ECOM.
  void GravaIDMD5Item(const integracao::VinculoProduto& vinculo, const std::string& colunaId);
  void GravaIDMD5();
  // True when written; a failure is logged.
  bool GravaIDCategoria(const std::string& Codigo, const std::string& Descricao,
                        const std::string& IdEcom);

  // Statements generated from the live ERP schema.
  std::string FSQLCLIInsert, FSQLCLIUpdate, FSQLPedInsert, FSQLPedUpdate, FSQLPedItInsert,
      FSQLPedReservaInsert;

  std::unique_ptr<data::ClientDataSet> FCDSPedidos, FCDSClientes, FCDSPedItens, FCDSPedReserva,
      FCDSPedido4, FCDSCEPs, FCDSProdAlter, FCDSProdutos;
  std::unique_ptr<db::TJovDatabase> FConexaoJov;
  std::unique_ptr<db::TJovTransaction> FTransaction;
  TDadosConexao FDadosConexao;

  // Company parameters (EMP_PARAM), read by CarregaParametros.
  std::string FParamVEN190, FParamPRO70, FParamVEN20, FParamPRO100;
  bool FbProdAlter = false;  // the export changed product links to write back
  bool FExportando = false;  // an export step runs
  // The last platform request, saved beside an error line.
  std::string FArqStream;
  TListaArqLocal FLstArqLocal;

 private:
  bool PassoExecutado(bool (TProcJovECommerce::*passo)());
  bool TravaPasta(integracao::PassLock& trava);
  bool TravaBase(integracao::PassLock& trava);
  bool TravaObtida(integracao::LockResult resultado, const std::string& onde,
                   const std::string& erro);
  bool FOutraExecucao = false;
  std::function<void()> pauseCheck_;
  std::function<bool()> stopCheck_;
  std::unique_ptr<integracao::ConsultasERP> FConsultas;
  std::unique_ptr<db::TJovDatabase> FConexaoLog;
  std::unique_ptr<db::TJovDatabase> FConexaoCodigos;
  std::optional<bool> FExisteLogIntegracao;
  rtl::TDateTime FDataFalha = 0;  // the oldest date held back in this pass (0: none)
  integracao::ResultadoPassagem FResultado;
  bool UltimoEventoFalhou(const std::string& chave, const std::string& integracao,
                          const std::string& evento);

  // Code numbering (ProximoCodigo.cpp): the blocks of codes taken in this pass.
  struct Numeracoes;
  struct ContadorCodigos;
  std::shared_ptr<Numeracoes> FNumeracoes;
  ContadorCodigos Contador(const std::string& Tabela, const std::string& Campo);
  void PreveCodigos(const std::string& Tabela, const std::string& Campo, int Quantidade);
  void DevolveCodigos();

  bool ExisteLogIntegracao();
  // The connection of the events, which commits each statement at once.
  db::TJovDatabase& ConexaoLog();
  void InsereLogIntegracao(db::TJovQuery& query, const std::string& chave,
                           const std::string& integracao, const std::string& evento,
                           const std::string& descricao, int status);
  // CHAVE, INTEGRACAO and EVENTO of a LOG_INTEGRACAO row in `query` as the columns keep
  // them, for the insert and for the look-up of the last event alike.
  static void ParametrosEventoLog(db::TJovQuery& query, const std::string& chave,
                                  const std::string& integracao, const std::string& evento);
  // The LOG_INTEGRACAO insert with its values in `query`, not run yet.
  void PreencheLogIntegracao(db::TJovQuery& query, const std::string& chave,
                             const std::string& integracao, const std::string& evento,
                             const std::string& descricao, int status);

  // Helpers of GravaDados (GravaDados.cpp, GravaClientes.cpp, GravaPedidos.cpp,
  // GravaItens.cpp); Gravacao (Gravacao.h) holds the statements and state of one run.
  struct Gravacao;
  enum class ResultadoPedido { Gravado, JaExiste, Falhou };
  void PreparaGravacao(Gravacao& g);
  void FinalizaGravacao(Gravacao& g);
  void TipaParametros(Gravacao& g, db::TJovQuery& q, const std::string& tabela,
                      const data::DataSet& cds);
  void AplicaDadosPadrao(const TListaDadosPadrao& lista, db::TJovQuery& q,
                         const std::string& nomeLista);
  void GravaClientes(Gravacao& g);
  void GravaCliente(Gravacao& g);
  void FalhaCliente(const std::string& erro);
  void PreencheCliente(db::TJovQuery& q, const std::string& codigo);
  void CompletaClienteExistente(Gravacao& g);
  void GravaComissaoCliente(db::TJovQuery& cliente);
  bool BuscaClienteSemDocumento(const std::string& Email, const std::string& Nome,
                                std::string& Codigo);
  void GravaPedidos(Gravacao& g);
  void PreparaPedidos(Gravacao& g);
  void ConfirmaGrupo(Gravacao& g);
  void GravaPedido(Gravacao& g);
  bool LeClientePedido(Gravacao& g);
  void PreenchePedido(Gravacao& g);
  void EscrevePedido(Gravacao& g);
  ResultadoPedido GravaPedidoInteiro(Gravacao& g);
  ResultadoPedido GravaCapaPedido(Gravacao& g);
  bool GravaComissaoPedido(Gravacao& g);
  bool GravaPedido4(Gravacao& g);
  bool GravaItens(Gravacao& g);
  void PreencheItem(Gravacao& g, int ordem);
  void FalhaItem(Gravacao& g, const std::string& codigo, const std::exception& e);
  bool EnviaLote(Gravacao& g);
  void AplicaPrecoItem(Gravacao& g);
  double LePreco(const std::string& Regiao, const std::string& Codigo);
  bool GravaReservas(Gravacao& g);
  bool GravaLogPedido(Gravacao& g);
  void DesfazPedido(db::SavepointGuard& pedido, Gravacao& g);
};
