/*
 * Runs one integration pass for any platform connector: it takes the folder lock, reads the
 * settings, builds the datasets, takes the ERP lock, connects, exports, imports and writes. Each
 * step goes through PassoExecutado, which honours the worker's pause and stop callbacks between
 * steps. The steps are chained with &&, so the first false skips the rest. RegistraLog is the
 * single log path: each "E" line counts as a problem of the pass and can save the last platform
 * request beside it.
 */
#include "integracao/TProcJovECommerce.h"

#include <stdexcept>

#include "integracao/LogServico.h"
#include "integracao/PassLock.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "net/SecretMask.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

namespace {

// Two of the datasets get an empty name.
std::unique_ptr<data::ClientDataSet> NovoCDS(const std::string& nome) {
  auto cds = std::make_unique<data::ClientDataSet>();
  cds->SetName(nome);
  return cds;
}
}  // namespace

TProcJovECommerce::TProcJovECommerce()
    : FCDSPedidos(NovoCDS("CDSPedidos")),
      FCDSClientes(NovoCDS("CDSClientes")),
      FCDSPedItens(NovoCDS("CDSPedItens")),
      FCDSPedReserva(NovoCDS("CDSPedReserva")),
      FCDSPedido4(NovoCDS("CDSPedido4")),
      FCDSCEPs(NovoCDS("CDSCEPs")),
      FCDSProdAlter(NovoCDS("")),
      FCDSProdutos(NovoCDS("")),
      FConexaoJov(std::make_unique<db::TJovDatabase>()),
      FTransaction(std::make_unique<db::TJovTransaction>()) {
  // Only CDSPedido4 gets fixed fields (NUMERO as a 12-character string and OBSERVACAO2 as a blob)
  // and is created here. The others are left without fields at this point.
  FCDSPedido4->FieldDefs().push_back({"NUMERO", data::FieldType::String, 12});
  FCDSPedido4->FieldDefs().push_back({"OBSERVACAO2", data::FieldType::Blob});
  FCDSPedido4->CreateDataSet();
  // One transaction serves both reads and updates of the ERP connection.
  FConexaoJov->SetTransaction(FTransaction.get());
  FConexaoJov->SetUpdateTransaction(FTransaction.get());
}

// The query keeps a raw pointer to FConexaoJov, so it must not outlive this object.
std::unique_ptr<db::TJovQuery> TProcJovECommerce::NovaQuery() {
  auto query = std::make_unique<db::TJovQuery>();
  query->SetDatabase(FConexaoJov.get());
  return query;
}

TProcJovECommerce::~TProcJovECommerce() {
  try {
    // Closes only an open connection, and any exception is swallowed.
    if (FConexaoJov && FConexaoJov->Connected()) FConexaoJov->Close();
  } catch (...) {
    // A destructor frees without raising.
  }
}

void TProcJovECommerce::CalculosMemoria(const std::string& psMensagem) {
  integracao::CalculosMemoria(psMensagem);
}

bool TProcJovECommerce::PassoExecutado(bool (TProcJovECommerce::*passo)()) {
  // The pause check may block here, and it runs before the stop check, so a stop requested during
  // a pause is seen as soon as the pause ends.
  if (pauseCheck_) pauseCheck_();
  if (stopCheck_ && stopCheck_()) {
    // The "E" line counts as a problem, and the step itself never runs.
    RegistraLog("Passagem interrompida: o serviço está parando", "E");
    return false;
  }
  return (this->*passo)();
}

bool TProcJovECommerce::Executa() {
  RegistraLog("Início da Execução", "I");
  // A product list left active by an earlier pass on this object is emptied before the new pass.
  if (FCDSProdAlter->Active()) {
    FCDSProdAlter->EmptyDataSet();
    FCDSProdAlter->Close();
  }
  FbProdAlter = false;
  FOutraExecucao = false;
  FResultado.Comeca();
  // Zero means no date has been held back yet in this pass.
  FDataFalha = 0;
  bool sucesso = false;
  // Held until the pass ends: no other pass of this folder, or of this platform on this
  // ERP, runs meanwhile.
  integracao::PassLock trava;
  // A false answer at any link skips the rest. For example, a busy folder lock sets
  // FOutraExecucao, and the settings are never read.
  bool preparado = TravaPasta(trava) && PassoExecutado(&TProcJovECommerce::BuscaDadosINI) &&
                   PassoExecutado(&TProcJovECommerce::MontaClientDataSets) && TravaBase(trava) &&
                   PassoExecutado(&TProcJovECommerce::ConectaEndereco);
  if (preparado) {
    // Cleared so that an error line can only save a request made in this pass.
    FArqStream.clear();
    // Every step can answer true and the pass still fails when an "E" line or failed event was
    // counted.
    sucesso = PassoExecutado(&TProcJovECommerce::ExportaDados) &&
              PassoExecutado(&TProcJovECommerce::BuscaDados) &&
              PassoExecutado(&TProcJovECommerce::CarregaCDS) &&
              PassoExecutado(&TProcJovECommerce::BuscaClientes) &&
              PassoExecutado(&TProcJovECommerce::GravaDados) && !HouveProblemas();
    if (sucesso) RegistraLog("Termino da Execução com Sucesso", "I");
    // Product links are written back whenever the export changed them, even when a later step
    // failed.
    if (FbProdAlter) GravaIDMD5();
  }
  if (!sucesso) RegistraLog("Termino da Execução com Problemas", "I");
  return sucesso;
}

bool TProcJovECommerce::TravaPasta(integracao::PassLock& trava) {
  // The lock key is the program folder, so two instances in different folders do not block each
  // other.
  const std::string pasta = rtl::ProgramFolder();
  return TravaObtida(trava.LockFolder(pasta), "na pasta " + pasta, trava.Error());
}

// After MontaClientDataSets, which connected with the connection file's data.
bool TProcJovECommerce::TravaBase(integracao::PassLock& trava) {
  // The platform's enum value is part of the ERP lock, so different platforms can run on one ERP
  // at the same time.
  const int plataforma = static_cast<int>(FComunicacao);
  return TravaObtida(trava.LockErp(*FConexaoJov, plataforma),
                     "da plataforma " + std::to_string(plataforma) + " neste banco de dados",
                     trava.Error());
}

bool TProcJovECommerce::TravaObtida(integracao::LockResult resultado, const std::string& onde,
                                    const std::string& erro) {
  // Held is the only result that lets the pass go on. Busy marks that another execution holds the
  // lock. Every other result is logged with the lock's error text.
  switch (resultado) {
    case integracao::LockResult::Held:
      return true;
    case integracao::LockResult::Busy:
      FOutraExecucao = true;
      RegistraLog("Outra execução " + onde + " está em andamento; esta termina sem fazer nada",
                  "E");
      return false;
    default:
      RegistraLog("Não foi possível travar a execução " + onde + ": " + erro, "E");
      return false;
  }
}

bool TProcJovECommerce::ExportaDados() {
  // If VerificaCampos fails, no export step runs and EnviaPedidos does not run either.
  bool resposta = true;
  // Also without an export: the order import of some platforms needs its columns.
  if (FbExpMateriais || FbExpProdutos || FbExpTabPrecos || FbExpRastreamento || FbExpCategorias ||
      FbExpCondPag || FbExpFormaPag || FbExpClientes || !CamposNecessarios().empty())
    resposta = VerificaCampos();
  struct Exportacao {
    bool ligada;
    bool (TProcJovECommerce::*passo)();
  };
  // The steps run in table order. FbExpCoresTamanhos drives both the colours and the sizes
  // entries.
  const Exportacao exportacoes[] = {
      {FbExpCoresTamanhos, &TProcJovECommerce::EnviaCores},
      {FbExpCoresTamanhos, &TProcJovECommerce::EnviaTamanhos},
      {FbExpTabPrecos, &TProcJovECommerce::EnviaTabelasPrecos},
      {FbExpCategorias, &TProcJovECommerce::EnviaCategorias},
      {FbExpProdutos, &TProcJovECommerce::EnviaProdutos},
      {FbExpMateriais, &TProcJovECommerce::EnviaMateriais},
      {FbExpClientes, &TProcJovECommerce::EnviaClientes},
      {FbExpMarcaProduto, &TProcJovECommerce::EnviaMarcas},
      {FbExpCondPag, &TProcJovECommerce::EnviaCondicoesPagamentos},
      {FbExpFormaPag, &TProcJovECommerce::EnviaFormasPagamentos},
  };
  {
    // While it runs, a refused record's failed event is written once while it stands.
    struct Exportando {
      bool& ativo;
      explicit Exportando(bool& a) : ativo(a) { ativo = true; }
      // The destructor clears the flag even when a step throws, and before EnviaPedidos runs, so
      // orders are sent with it off.
      ~Exportando() { ativo = false; }
    } exportando(FExportando);
    for (const Exportacao& e : exportacoes)
      if (resposta && e.ligada) resposta = PassoExecutado(e.passo);
  }
  // Runs on every pass, whatever the export flags are, but only when every step before it
  // succeeded.
  if (resposta) resposta = PassoExecutado(&TProcJovECommerce::EnviaPedidos);
  return resposta;
}

void TProcJovECommerce::EnviaImagem(const std::string&, const std::string&, const std::string&,
                                    const std::string&) {
  // A connector that sends images must override this; the base version always throws.
  throw std::logic_error("Abstract Error");
}

std::string TProcJovECommerce::NomePlataforma() const {
  switch (FComunicacao) {
    // The three Magento variants share one name, and enum values without a case give an empty
    // string.
    case TComunicacao::cFlexy:
      return "Flexy";
    case TComunicacao::cMagentoBis2Bis:
    case TComunicacao::cMagentoREST:
    case TComunicacao::cMagentoQel:
      return "Magento";
    case TComunicacao::cMeusPedidos:
      return "Mercos";
    case TComunicacao::cQCommerce:
      return "QCommerce";
    case TComunicacao::cInovasse:
      return "Inovasse";
    case TComunicacao::cVarejoOnline:
      return "Varejo Online";
    case TComunicacao::cWooCommerce:
      return "WooCommerce";
    case TComunicacao::cTrayBis2Bis:
      return "Tray";
    case TComunicacao::cBling:
      return "Bling";
    case TComunicacao::cLojaIntegrada:
      return "Loja Integrada";
    case TComunicacao::cShopify:
      return "Shopify";
    case TComunicacao::cVTex:
      return "VTex";
    case TComunicacao::cTrayCorp:
      return "Tray Corp";
    case TComunicacao::cIderis:
      return "Ideris";
    case TComunicacao::cNeoMode:
      return "NeoMode";
    case TComunicacao::cAdsomos:
      return "Adsomos";
    case TComunicacao::cMagazord:
      return "Magazord";
    case TComunicacao::cNuvemShop:
      return "NuvemShop";
    default:
      return "";
  }
}

void TProcJovECommerce::RegistraLog(const std::string& mensagem, const std::string& tipo) {
  integracao::LogServico(mensagem, tipo);
  // Every "E" line is counted as a problem of the pass before anything is written to disk.
  if (tipo == "E") FResultado.Problema();
  if (tipo != "E" || FArqStream.empty()) return;
  std::string pasta = rtl::ProgramFolder() + "Arquivos/";
  if (rtl::ForceDirectories(pasta)) {
    // The timestamp in the name goes down to milliseconds, so two errors in the same second still
    // get separate files.
    std::string nome = pasta + "Arq" + rtl::FormatDateTime("yymmdd_hhnnsszzz", rtl::Now()) + ".err";
    // The saved request is masked and written with owner-only permissions.
    if (!rtl::WriteFileAtomic(nome, net::MaskSecrets(FArqStream), 0600))
      integracao::LogServico("Não foi possível gravar o arquivo " + nome, "E");
  }
  // Cleared even when the folder could not be made or the file not written, so each request is
  // saved beside at most one error line.
  FArqStream.clear();
}
