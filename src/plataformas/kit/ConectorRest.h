#pragma once
// What every REST connector repeats: its HTTP set-up from the settings, sending a request
// and reporting its failure (log line, failed LOG_INTEGRACAO event, exception dump when
// "SalvarExcecao" is on), done events, reading a list page by page, and bringing orders
// into the client datasets whole. A connector derives from it instead of from
// TProcJovECommerce and keeps to its own requests and mappings.
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "integracao/TProcJovECommerce.h"
#include "net/Authenticators.h"
#include "net/HttpTypes.h"
#include "net/Json.h"
#include "plataformas/kit/ConsultasDaImportacao.h"
#include "plataformas/kit/Paginacao.h"
#include "plataformas/kit/PedidoMapeado.h"
#include "plataformas/kit/SessaoRest.h"

namespace plataformas {

// How a failed request is reported. The texts are the beginnings the connector's messages
// share: the log line gets " Retorno " + reply (or " Exceção " + message), the event's
// description " Retorno: " + reply (or " Excecao: " + message).
struct Falha {
  std::string chave{};        // LOG_INTEGRACAO key
  std::string evento{};       // LOG_INTEGRACAO event
  std::string log{};          // "Não foi possível ... na API."; empty: the event alone, no line
  std::string descricao{};    // "Nao foi possivel ... na API."
  std::string dump{};         // exception dump name; empty: never dumped
  bool retornoBruto = false;  // the event carries the reply as it came, not MensagemRetorno
  bool umaVez = false;        // seen again at every pass: one failed event, not one per pass
  // A request that obtains a credential (login, token, renewal): its reply is never quoted,
  // whatever its status or form; line, event and dump say "HTTP <status>, <n> bytes"
  // (SessaoRest::ResumoRetorno). Its caller reads the reply: Envia does not judge it.
  bool credencial = false;
};

// A JSON reply of the shape a connector reads.
enum class Forma { Objeto, Lista };

// What a request does on the platform, as the connector says when it sends it. It decides
// how a reply of an expected status whose body cannot be read is taken.
enum class Efeito {
  // Reads only (GET).
  Leitura,
  // Sets what the platform keeps once (a stock, price, status or product it holds, a link
  // it keeps once): safe to repeat. Such a reply is no acceptance on a platform that reads
  // its errors in the body (LeErroNoCorpo): nothing is stamped and it goes again next pass.
  Atualizacao,
  // Makes a record (a shipment, tracking, comment, invoice, category, option, product,
  // customer...): never sent twice because a reply could not be read. Its expected status
  // is its acceptance; a create that needs something from the body (an id) reads it with
  // IdCriado after Cria, where a reply that cannot be read is the unknown outcome (held).
  Criacao,
};

// A text that is one platform id, as IdCriadoNoCorpo and CriacaoPendente take it: trimmed,
// its quotes (when quoted) removed, at most 64 bytes without blanks, controls, quotes,
// backslashes, braces, brackets or commas, not null; "" when it is not.
std::string IdDoCorpo(std::string_view texto);

// One entry of a list read page by page, with the page it came on.
struct ItemLido {
  integracao::JsonNode no;
  int pagina = 1;
};

class ConectorRest : public TProcJovECommerce {
 public:
  enum class Resultado { Aceito, Recusado, Excecao };

  // How this platform says "error" in the body of a reply whose status it expects (`raiz`:
  // the reply parsed, nil when it is no JSON): the platform's error text, none when the
  // body is no refusal. Every request the kit sends is judged by it. The default: none.
  virtual std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const;
  // Whether ErroNoCorpo reads this platform's replies, so that a refusal may come inside a
  // success status. Then an update sent by Envia (Efeito::Atualizacao) answered with an
  // expected status and a body that is present but cannot be read is no acceptance: its
  // outcome is unknown, it is reported with an excerpt of the reply and answers Recusado,
  // so nothing is stamped and it goes again next pass (an update is safe to repeat). An
  // empty body is an acceptance. Creates keep their own rule (Efeito::Criacao, Cria,
  // IdCriado). Default: no.
  virtual bool LeErroNoCorpo() const { return false; }

 protected:
  // `plataforma`: the integration name of this connector's LOG_INTEGRACAO events.
  explicit ConectorRest(std::string plataforma);

  const std::string& Plataforma() const { return plataforma_; }

  // The settings' base address (FEnderECommerce) and proxy (FEnderecoProxy, FPortaProxy),
  // the fixed pause and the time-outs, with the given credentials.
  ConfiguracaoRest ConfiguracaoPadrao(std::shared_ptr<const net::Authenticator> autenticador) const;

  // Requisita telling a refusal (a status not expected, the platform's error in the body,
  // or an update's reply that cannot be read: LeErroNoCorpo) from a failed exchange.
  // `efeito`: what the request does (Efeito). Without it the request is a read: any other
  // method is a fault of the caller (std::logic_error, nothing sent).
  Resultado Envia(SessaoRest& sessao, net::HttpMethod metodo, Efeito efeito,
                  const Recurso& recurso, const net::Json* corpo,
                  std::initializer_list<int> esperados, const Falha& falha,
                  const Falha* falhaExcecao = nullptr) {
    return Envia(sessao, metodo, efeito, recurso, corpo, std::span<const int>(esperados), falha,
                 falhaExcecao);
  }
  Resultado Envia(SessaoRest& sessao, net::HttpMethod metodo, Efeito efeito,
                  const Recurso& recurso, const net::Json* corpo, std::span<const int> esperados,
                  const Falha& falha, const Falha* falhaExcecao = nullptr);
  Resultado Envia(SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso,
                  const net::Json* corpo, std::initializer_list<int> esperados, const Falha& falha,
                  const Falha* falhaExcecao = nullptr) {
    return Envia(sessao, metodo, Leitura(metodo, recurso), recurso, corpo, esperados, falha,
                 falhaExcecao);
  }

  // Whether the last exchange that failed (Resultado::Excecao) may have reached the
  // platform: only a request that was never sent (no connection) is known not to have.
  bool TalvezRecebida() const { return talvezRecebida_; }
  // The same for the failure `e` of an exchange.
  static bool TalvezRecebida(const std::exception& e);

  // A record a request creates on the platform, named for a person who checks it.
  struct Criacao {
    std::string chave;   // LOG_INTEGRACAO key of the record
    std::string evento;  // its event
    std::string nome;    // "O cliente ...", as a log line starts
  };
  // Envia for a request that creates `registro`. Before the request leaves, the record is
  // marked "possibly sent" (the "<evento> sem ID" event CriadoSemId writes, committed at
  // once); a record so marked is not sent again (CriadoSemIdAntes) until a person checks
  // the platform. The mark goes when the platform refused the request or it never left;
  // when it was accepted, once the caller wrote its outcome to the ERP (GravaCriacao,
  // CriacaoGravada). When its reply was lost after the platform may have taken it
  // (time-out, dropped connection, stop) the mark stays as the record's one failed event,
  // and so it does when the ERP write after the acceptance fails or the process ends
  // between the two. A mark that cannot be written sends nothing (Recusado, reported).
  // Answers as Envia.
  Resultado Cria(SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso,
                 const net::Json* corpo, std::initializer_list<int> esperados, const Falha& falha,
                 const Criacao& registro, const Falha* falhaExcecao = nullptr) {
    return Cria(sessao, metodo, recurso, corpo, std::span<const int>(esperados), falha, registro,
                falhaExcecao);
  }
  Resultado Cria(SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso,
                 const net::Json* corpo, std::span<const int> esperados, const Falha& falha,
                 const Criacao& registro, const Falha* falhaExcecao = nullptr);
  // Cria for a record whose earlier create is not marked as possibly gone through: a
  // marked one (CriadoSemIdAntes) is not sent again and answers Recusado (held, reported).
  Resultado CriaSemRepetir(SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso,
                           const net::Json* corpo, std::initializer_list<int> esperados,
                           const Falha& falha, const Criacao& registro,
                           const Falha* falhaExcecao = nullptr);
  // The mark of a record whose creation may have gone through without an answer (the
  // exchange's failure `motivo` on its line): the one report of that request. `respondida`:
  // a reply came that does not tell (an error page); `consulta`: the next pass settles it
  // by asking the platform (CriacaoPropria::procura) rather than waiting for a person.
  void CriadoSemResposta(const Criacao& registro, const std::string& motivo = "",
                         bool respondida = false, bool consulta = false);
  // The id an accepted create's reply names, as `leitor` reads it from the reply parsed
  // ("" or a raise: none). A reply that is no JSON, or names no id, leaves the outcome
  // unknown, as a lost reply: the mark stays as the record's one failed event, its line
  // saying what came back with an excerpt, and the record is held (CriadoSemIdAntes);
  // nullopt, and nothing may be stamped.
  using LeitorId = std::function<std::string(const integracao::JsonNode& raiz)>;
  std::optional<std::string> IdCriado(const SessaoRest& sessao, const Criacao& registro,
                                      const LeitorId& leitor);
  // IdCriado for a platform whose reply body is the id itself: the body's text as the
  // platform wrote it, trimmed, a quoted one without its quotes (never re-written as a
  // number: "007" stays "007"). An empty body, or one that is no single id (an object or
  // list, a cut quote, blanks or quotes inside, null, over 64 characters), leaves the
  // outcome unknown as IdCriado does.
  std::optional<std::string> IdCriadoNoCorpo(const SessaoRest& sessao, const Criacao& registro);
  // The "id" member of a reply's root object, as most platforms name it.
  static std::string IdNaRaiz(const integracao::JsonNode& raiz);
  // After an accepted create: `grava` writes its outcome to the ERP (its id, stamp or
  // status), then the record's mark goes. When `grava` raises, the mark stays, now saying
  // the ERP write failed (one failed event with its "E" line), and the answer is false:
  // the record is held, never created again, and the other records go on. The line says
  // what the next pass does: a record CriaPor settles by asking the platform is looked up
  // there (found: linked; absent: created once); any other waits for its ID_ECOM or the
  // event's removal.
  bool GravaCriacao(const Criacao& registro, const std::function<void()>& grava);
  // The mark of an accepted create goes: its outcome is in the ERP (or it has none to
  // write). Nothing happens when the record holds no mark of this pass.
  void CriacaoGravada(const Criacao& registro);

  // A create sent by a client of the connector's own (not a SessaoRest), and how it fails.
  struct CriacaoPropria {
    std::function<void()> envia;  // sends it; raises on any failure
    // Whether the failure's outcome is known: the platform answered it, or it never left.
    std::function<bool(const std::exception&)> conhecida;
    std::function<void(const std::exception&)> falha;          // reports a known failure
    std::function<std::string(const std::exception&)> motivo;  // the failure's text, masked
    // Whether a failure of unknown outcome still came with a reply (none: it never does).
    std::function<bool(const std::exception&)> respondida{};
    // For a platform that keeps one record per key and is asked by it: asks for the record,
    // true when the platform has it (the caller then holds its id as `envia` would give it);
    // raises when the look-up fails. None: a marked record waits for a person.
    std::function<bool()> procura{};
  };
  // How CriaPor went: held (nothing sent, or sent and refused or lost: reported), created,
  // or found by `procura` after an earlier create of unknown outcome.
  enum class Envio { Retido, Criado, Achado };
  // Cria for such a create: marked before `envia` runs, the mark kept on a failure of
  // unknown outcome (CriadoSemResposta), removed on a known one, which goes to `falha`.
  // While an earlier create of `registro` may have gone through (its mark stands) nothing is
  // sent: without `procura` the record is held (CriadoSemIdAntes); with it the platform is
  // asked: found, the record is linked (Achado); absent, the mark goes and it is created
  // once; a failed look-up holds it, reported once. Created or found, the mark goes with
  // GravaCriacao or CriacaoGravada once the ERP holds the id.
  Envio CriaPor(const Criacao& registro, const CriacaoPropria& criacao);
  // A record the platform was found to hold by its key, its id now in the ERP: the mark of
  // an earlier create of unknown outcome, when there is one, goes.
  void CriacaoAssentada(const Criacao& registro);
  // The "possibly sent" mark of a create about to leave; false (reported) when it could not
  // be written, and nothing may be sent. CriacaoGravada removes it.
  bool MarcaCriacao(const Criacao& registro);
  // Whether the mark of an earlier pass's create of `registro` stands; when it does, it is
  // taken over as this pass's own, for CriacaoGravada to remove.
  bool MarcaPendente(const Criacao& registro);

  // The outcome of the reply `sessao` holds: accepted when its status is one of `esperados`
  // and its body carries no error of the platform (ErroNoCorpo); a refusal is reported as
  // `falha` and answers Recusado. For requests a connector sends itself.
  Resultado Julga(const SessaoRest& sessao, std::span<const int> esperados, const Falha& falha);
  Resultado Julga(const SessaoRest& sessao, std::initializer_list<int> esperados,
                  const Falha& falha) {
    return Julga(sessao, std::span<const int>(esperados), falha);
  }
  // ErroNoCorpo of the last reply; a reader that raises says error with its message.
  std::optional<std::string> ErroNaResposta(const SessaoRest& sessao) const;

  // Sends the request; true when the status is one of `esperados`. Otherwise reports
  // `falha` with the reply, or `falhaExcecao` (default: `falha`) with the exception
  // message when the exchange itself failed, and answers false.
  bool Requisita(SessaoRest& sessao, net::HttpMethod metodo, Efeito efeito, const Recurso& recurso,
                 const net::Json* corpo, std::initializer_list<int> esperados, const Falha& falha,
                 const Falha* falhaExcecao = nullptr);
  // A read (GET); as Envia without an Efeito.
  bool Requisita(SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso,
                 const net::Json* corpo, std::initializer_list<int> esperados, const Falha& falha,
                 const Falha* falhaExcecao = nullptr) {
    return Requisita(sessao, metodo, Leitura(metodo, recurso), recurso, corpo, esperados, falha,
                     falhaExcecao);
  }

  // The error text of a refused request's reply for the event's description; none (the
  // default): the reply itself, quoted without a copy.
  virtual std::optional<std::string> MensagemRetorno(const SessaoRest& sessao);

  // The error text `leitor` takes from the parsed reply (SessaoRest::JsonRetorno), without
  // JSON punctuation (LimpaMensagemJson); the reply as it came when it is no JSON, was
  // refused by its size (the line names the limit), or `leitor` finds nothing or raises,
  // after the "E" line "Não foi possível tratar a mensagem do retorno da API. Exceção ...".
  std::string MensagemJson(
      const SessaoRest& sessao,
      const std::function<integracao::JsonNode(const integracao::JsonNode& raiz)>& leitor);

  // Platforms that announce how long to wait after a 429 (or 503) elsewhere than in
  // Retry-After: `leitor` reads it, and one request is repeated up to `repeticoes` times.
  // Every wait still comes out of the pass's budget.
  void EsperaAnunciada(net::RetryBudget::WaitReader leitor, int repeticoes);

  // A record whose failure `falha` (Falha::umaVez) was reported went through: that
  // failure stands no more, so a later one is reported again (a done event, only when the
  // latest event of its key is that failure).
  void RecusaSuperada(const Falha& falha);

  // The failure reports on their own, for work around a request that failed: a refused
  // reply, a reply whose body carries the platform's error `erro`, a failed exchange, a
  // reply that cannot be read (quoted in the log line as an excerpt with its size,
  // integracao::TrechoResposta).
  void FalhaRetorno(const SessaoRest& sessao, const Falha& falha);
  void FalhaNoCorpo(const SessaoRest& sessao, const Falha& falha, const std::string& erro);
  void FalhaExcecao(const SessaoRest& sessao, const Falha& falha, const std::string& mensagem);
  // A reply the connector cannot read, reported as FalhaExcecao with `motivo` ("A resposta
  // não é uma lista", or why the reply was not parsed: SessaoRest::RecusaJson) and an
  // excerpt of the reply; the dump, when on, holds it whole.
  void FalhaLeitura(const SessaoRest& sessao, const Falha& falha, const std::string& motivo);
  // Whether a report of `falha` saves its exception dump.
  bool Despeja(const Falha& falha) const { return FbSalvarExcecao && !falha.dump.empty(); }

  // A done event with its "I" log line (none when `mensagem` is empty).
  void Sucesso(const std::string& mensagem, const std::string& chave, const std::string& evento,
               const std::string& descricao);

  // Exception dumps named "<name>_YYMMDD.log": one file per name and day, the later dump
  // replacing the earlier. A dump that cannot be written becomes a failed event.
  void UmDumpPorDia() { dumpPorDia_ = true; }

  // The reply of the last request as `forma`; any other reply (none, not JSON, another
  // shape, the platform's error) is reported as `falha` ("E" line, failed event) and the
  // pass is marked as having met a reply it could not read.
  std::optional<integracao::JsonNode> LeResposta(const SessaoRest& sessao, Forma forma,
                                                 const Falha& falha);
  bool RespostaIlegivel() const { return respostaIlegivel_; }
  // An order listed, or what only it needs (its customer), asked for by a request of its
  // own: the reply as `forma`. A refused request or an unreadable reply is reported as
  // `falha` and holds the order: none, and the start date of the pass stays, so the order
  // is listed again at the next pass.
  std::optional<integracao::JsonNode> BuscaDoPedido(SessaoRest& sessao, const Recurso& recurso,
                                                    const Falha& falha,
                                                    Forma forma = Forma::Objeto);
  // A list the pass reads once and order mappings look things up in (sellers, payment
  // conditions, carriers), named as a line names it ("de vendedores"): `lida` false when it
  // could not be read whole (its failure reported where it was asked for), true once read.
  void ListaDaPassagem(const std::string& nome, bool lida);
  // GET of such a list (a JSON list answered 200): the list, or none after its failure was
  // reported; either way recorded as ListaDaPassagem(nome, ...).
  std::optional<integracao::JsonNode> LeListaDaPassagem(SessaoRest& sessao, const Recurso& recurso,
                                                        const Falha& falha,
                                                        const std::string& nome);
  // Before an order's mapping takes a value from list `nome`: when that list was not read
  // this pass, the order is held whole, never written with a blank or a default in place of
  // the store's value: an "E" line names it, the start date of the pass stays (a
  // PedidoReportado), and it is written whole at a pass that reads the list.
  void ExigeLista(const std::string& nome, const std::string& chave);

  // ---- Lists, page by page ----
  // The list inside a page's reply (a bare array: the root itself).
  using ListaDaPagina = std::function<integracao::JsonNode(const integracao::JsonNode& raiz)>;
  static constexpr int kMaxPaginas = 1000;
  // Asks for every page `paginador` names, appending each page's entries to `itens`. A page
  // that fails (refused, or not the list) is reported as `falha` and ends the list there:
  // the pages read are kept, the rest comes at the next pass (PaginaFalhou). False when the
  // first page failed. A list that stops before its end (Paginador::Interrupcao, or
  // kMaxPaginas pages read) is reported as the page not read, and ends the same way.
  // `paginaLida`, when given, takes each page's entries as they arrive (`itens` then holds
  // that page alone), so a long list is never held whole.
  using PaginaLida = std::function<void(std::vector<ItemLido>& itens)>;
  bool LePaginas(SessaoRest& sessao, Paginador& paginador, const ListaDaPagina& lista,
                 const Falha& falha, std::vector<ItemLido>& itens,
                 const PaginaLida& paginaLida = nullptr);
  // The same with failure texts of their own per page (a refused page, a failed exchange
  // or a reply that is not the list); `primeira`, when given, gets how the first page went.
  struct FalhasPagina {
    Falha retorno;
    Falha excecao;
  };
  using FalhaDaPagina = std::function<FalhasPagina(int pagina)>;
  // The failures of an order list read page by page: a refused page "Busca de Pedidos"
  // keyed by its number; a first page that could not be asked for "Conecta Endereco".
  static FalhasPagina FalhasPaginaPedidos(int pagina);
  bool LePaginas(SessaoRest& sessao, Paginador& paginador, const ListaDaPagina& lista,
                 const FalhaDaPagina& falhas, std::vector<ItemLido>& itens,
                 Resultado* primeira = nullptr, const PaginaLida& paginaLida = nullptr);
  // What a reported failure of page `pagina` leaves the list step: false on the first
  // page; on a later one the pages read are kept (true). Either way the start date of the
  // pass stays, so the pages not read are listed again.
  bool PaginaFalhou(int pagina);
  // A list that stopped before page `pagina` was asked for, for `motivo`: reported as that
  // page's failure `falha` (the motive after its texts), then PaginaFalhou.
  bool ListaInterrompida(const SessaoRest& sessao, const Falha& falha, int pagina,
                         const std::string& motivo);
  // The motive of a list stopped after kMaxPaginas pages.
  static std::string PaginasDemais();

  // ---- Orders into the client datasets ----
  // The platform's id of an order, matched against the ERP orders' PED_CLI ("id").
  virtual std::string ChavePedido(const integracao::JsonNode& pedido) const;
  // Maps one order; raises PedidoIgnorado (or any exception) for one not to import, or
  // PedidoReportado when its own request already reported why.
  virtual PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido);
  // Reports an order whose mapping failed; the default is ReportaFalhaPedido with the
  // kit's own line.
  virtual void FalhaPedido(const ItemLido& pedido, const std::string& chave,
                           const std::string& motivo);
  // `mensagem` as an "E" line every pass and one failed "Importacao de Pedidos" event for
  // order `chave` while its failure stands.
  void ReportaFalhaPedido(const std::string& chave, const std::string& mensagem,
                          const std::string& motivo);
  // Opens the customer, order, item, PEDIDO4 and postal-code datasets empty (and the
  // reservation rows, for platforms whose writing rules keep them); the orders imported
  // after it are each imported once.
  void AbreDatasetsPedidos();
  // Every listed order the ERP does not hold yet, mapped and appended whole; an order that
  // fails is reported and left out, the others go on. An order already imported since
  // AbreDatasetsPedidos (a list read again from a cursor repeats orders) is passed over.
  bool ImportaPedidos(const std::vector<ItemLido>& pedidos);
  // The orders read by the list step, imported with `sessao` open (on `rest`) for the
  // mapping's own requests, then forgotten; a failure is logged as a failed
  // "Importacao de Pedidos".
  bool ImportaPedidosLidos(std::vector<ItemLido>& pedidos, std::unique_ptr<SessaoRest>& sessao,
                           const ConfiguracaoRest& rest);
  void IgnoraPedido(const std::string& chave, const std::string& motivo);
  // Appends one mapped order to the client datasets: its customer (found by CNPJ, else a
  // new row), header, items, PEDIDO4 rows and postal codes; all of it, or nothing.
  void AnexaPedido(const PedidoMapeado& pedido);

  // ---- ERP look-ups shared by the order mappings ----
  // Inside ImportaPedidos each item and carrier look-up below is asked once per key
  // (ConsultasDaImportacao); the next import asks again.
  // The item `busca` finds for a store key (false: none), asked once per import; `chave`
  // names the kind of look-up and its key. `codigo`, `cor` and `tam` are set only when
  // found.
  using BuscaItem = std::function<bool(std::string& codigo, std::string& cor, std::string& tam)>;
  bool ItemDaImportacao(const std::string& chave, std::string& codigo, std::string& cor,
                        std::string& tam, const BuscaItem& busca);
  // Whether `busca` finds the record `chave` names, asked once per import.
  bool ExisteNaImportacao(const std::string& chave, const std::function<bool()>& busca);
  // TABTRAN holds carrier `codigo`.
  bool ExisteTransportadora(const std::string& codigo);
  // The exportable item row whose PA_ITEN.ID_ECOM is `id`: its code, colour and size.
  bool ItemPorIdEcom(const std::string& id, std::string& codigo, std::string& cor, std::string& tam,
                     bool porColecao = false);
  // An item of this code (and colour and size, when given) in the ERP: an order line of
  // a code the ERP does not know holds its order.
  bool ExisteItem(const std::string& codigo, const std::string& cor, const std::string& tam);
  // Raises PedidoIgnorado naming `chave` (the platform's sku or id of the line) when the
  // ERP does not know the item: its order is held whole.
  void ConfereItem(const std::string& chave, const std::string& codigo, const std::string& cor,
                   const std::string& tam);
  // MOEDA.SITUACAO of the payment type `tipo` (and `abrev`, when given); "" when none.
  std::string BuscaSituacaoMoeda(const std::string& tipo, const std::string& abrev);
  // MOEDA.HISTORICO the same way. Both raise when the look-up fails, so the order that
  // needs it is held (the base class's BuscaHistoricoMoeda answers "" then).
  std::string HistoricoMoeda(const std::string& tipo, const std::string& abrev);

  // ---- Records created on the platform, their ids stored in the ERP ----
  // Writes `id` to ID_ECOM of the rows of `tabela` whose `campo` equals `chave` (bound
  // values) and commits retaining; raises what the statement raised.
  void GravaIdEcom(const std::string& tabela, const std::string& campo, const std::string& chave,
                   const std::string& id);
  // A record the platform created without naming its id: no empty id is stored; an "E"
  // line and a failed "<evento> sem ID" event keyed `chave` (in place of the create's
  // mark) say so, and while that event stands (until ID_ECOM is filled in the ERP or the
  // event removed) the record is not created again (CriadoSemIdAntes).
  void CriadoSemId(const std::string& chave, const std::string& evento, const std::string& nome);
  // True (with its "E" line) when an earlier send of `chave` was created without an id.
  bool CriadoSemIdAntes(const std::string& chave, const std::string& evento,
                        const std::string& nome);

  // ---- Records created on the platform whose completion in the ERP is pending ----
  // A record the platform created as `id` whose completion in the ERP (a value read back
  // from the platform, its write) failed for `motivo`: it is held and never created again,
  // with an "E" line naming the record and its id and one failed "<evento> pendente" event
  // keyed by the record while it stands. An id as IdDoCorpo gives it, unchanged, is kept
  // exactly (GuardaValorLog) for the next pass to complete the record by. Any other id, or
  // one that cannot be kept, leaves the record held whole, no pass completing it: its line
  // ends with `manual`, what the ERP user does instead.
  void CriacaoPendente(const Criacao& registro, const std::string& id, const std::string& motivo,
                       const std::string& manual);
  // The records of `evento` so kept, key and platform id exactly as given, oldest first (one
  // per key); none without a LOG_INTEGRACAO table. Raises when it cannot be read.
  std::vector<std::pair<std::string, std::string>> CriacoesPendentes(const std::string& evento);
  // The record was completed (or needs it no more): its pending event and kept id go, and
  // the "I" line `mensagem` says so.
  void PendenciaConcluida(const Criacao& registro, const std::string& mensagem);

  // ---- Access tokens renewed during the pass ----
  struct TokensRenovados {
    std::string acesso, renovacao;  // an empty refresh token keeps the one held
  };
  using RenovaTokens =
      std::function<std::optional<TokensRenovados>(const std::string& tokenRenovacao)>;
  // The renewal of the Site/Token access token with the Site/TokenSeg refresh token, for
  // ConfiguracaoRest::renovacao: `renova` asks the platform; each new pair goes to FToken
  // and FTokenSeg and at once to the settings file ("SITE" "TOKEN" and "TOKENSEG"), so the
  // next pass starts with it. A pair that is no token (integracao::FormatoToken) is logged
  // and counts as a failed renewal. At most `maximo` renewals per pass.
  std::shared_ptr<RenovacaoToken> RenovacaoGravada(RenovacaoToken::Expirado expirado,
                                                   RenovaTokens renova, int maximo = 3);

  // Writes one key of the settings file in place, when the file exists; a value the file
  // cannot hold (rtl::IniFile::WriteError) is logged and not written.
  bool GravaConfiguracao(const std::string& secao, const std::string& chave,
                         const std::string& valor);

 private:
  friend class ExportaProdutos;  // the product export loop reports and stamps for it

  // Envia's exchange; a failed one is reported by `excecao`, a refusal as `falha` unless
  // `recusaPrevista` says it is an answer the caller expects.
  Resultado EnviaComRelato(SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso,
                           const net::Json* corpo, std::span<const int> esperados,
                           const Falha& falha,
                           const std::function<void(const std::exception&)>& excecao,
                           const std::function<bool()>& recusaPrevista = {});
  // An update's reply of expected status whose body is present but no JSON, on a platform
  // that reads its errors there (LeErroNoCorpo).
  bool AtualizacaoIlegivel(const SessaoRest& sessao, Efeito efeito) const;
  // Efeito::Leitura for a GET; any other method sent without saying what it does raises.
  static Efeito Leitura(net::HttpMethod metodo, const Recurso& recurso);
  void Reporta(const SessaoRest& sessao, const Falha& falha, const std::string& log,
               const std::string& descricao, const std::string& texto);
  // The same with the event's text given in parts (a message and the reply it quotes).
  void Reporta(const SessaoRest& sessao, const Falha& falha, const std::string& log,
               std::initializer_list<std::string_view> descricao, const std::string& texto);
  void Registra(const std::string& mensagem, const std::string& chave, const std::string& evento,
                const std::string& descricao, bool sucesso);
  void SalvaDump(const SessaoRest& sessao, const std::string& nome, const std::string& texto);
  // Column `campo` of the MOEDA row of payment type `tipo` (and `abrev`); raises on failure.
  std::string CampoMoeda(const char* campo, const std::string& tipo, const std::string& abrev);

  // An accepted create whose reply `sessao` holds names no id (`erro`: why it could not be
  // read): the unknown outcome IdCriado reports.
  void CriacaoSemIdNaResposta(const SessaoRest& sessao, const Criacao& registro,
                              const std::string& erro = "");
  // The outcome of the create marked for `registro`: `marca` replaces its mark (a failed
  // event and its line), or, when null, the mark goes.
  void ResolveCriacao(const Criacao& registro, const std::function<void()>& marca);
  // Whether a mark of an earlier create of `registro` stands; a read that fails says none
  // (logged), as CriadoSemIdAntes does.
  bool MarcadoAntes(const Criacao& registro);
  // Settles a marked record by asking the platform (CriaPor): Achado, its mark now this
  // pass's own; Criado, the mark gone and the record free to be created; Retido, held.
  Envio AssentaCriacao(const Criacao& registro, const CriacaoPropria& criacao);

  void DesfazPedido(const std::string& numero, const std::string& codCliNovo);
  bool ExisteItemNoErp(const std::string& codigo, const std::string& cor, const std::string& tam);
  void AcessoRecusado(const SessaoRest& sessao);

  std::string plataforma_;
  ConsultasDaImportacao consultas_;
  std::set<std::string> pedidosVistos_;
  std::set<std::string> listasNaoLidas_;  // ListaDaPassagem
  bool dumpPorDia_ = false;
  bool respostaIlegivel_ = false;
  bool acessoRecusadoInformado_ = false;
  bool talvezRecebida_ = false;
  std::vector<std::pair<std::string, std::string>> marcas_;  // key and event of marked creates
  // Key and event of the creates settled by asking the platform (CriacaoPropria::procura).
  std::set<std::pair<std::string, std::string>> consultaveis_;
  std::shared_ptr<net::RetryBudget> repeticoes_;
};

}  // namespace plataformas
