#pragma once
// The connector contract: what one fault ends in, the same for every connector. A connector
// takes part through an Adaptador that scripts its own fake store (its settings, an order
// list, an unknown item, a refusal); the scenarios and what they assert are written once,
// in ContratoConectores_test.cpp.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/FakePlatformServer.h"
#include "integracao/JsonNode.h"
#include "integracao/TComunicacao.h"
#include "plataformas/kit/PedidoMapeado.h"

namespace contrato {

// The test an adapter scripts: its fake store, its ERP and its settings.
class Loja {
 public:
  virtual ~Loja() = default;
  virtual fakes::FakePlatformServer& Servidor() = 0;
  std::string Base() { return Servidor().BaseUrl(); }
  // A statement on the test's ERP, committed.
  virtual void Sql(const std::string& sql) = 0;
  // JovECommerce.INI of the test home.
  virtual void Configura(const std::string& texto) = 0;
  // ID_ECOM and MD5 added to PA_ITEN and the sample items linked to store ids 40001..40005
  // (1001-001-P, 1001-001-M, 1001-002-M, 2001-001-40, 2001-001-42).
  virtual void VinculaItens() = 0;
};

// One order the store lists. Every order has two lines: item 1001-001-P (store id 40001)
// and a second one, 1001-001-M (40002), or with `desconhecido` one the ERP does not know
// (sku 9999-001-P, store id 49999).
struct Pedido {
  int numero = 0;
  bool desconhecido = false;
  // Its customer's reply unreadable or unusable (see Adaptador::ClientePedido).
  bool clienteIlegivel = false;
};

// The ERP's view of the platform numbers an adapter uses for its second line.
inline const char* const kIdConhecido = "40002";
inline const char* const kIdDesconhecido = "49999";
inline const char* const kSkuConhecido = "1001-001-M";
inline const char* const kSkuDesconhecido = "9999-001-P";

// The second line's store id or sku.
inline const char* SegundoId(const Pedido& p) {
  return p.desconhecido ? kIdDesconhecido : kIdConhecido;
}
inline const char* SegundoSku(const Pedido& p) {
  return p.desconhecido ? kSkuDesconhecido : kSkuConhecido;
}

// One connector's part in the contract. Each scenario's script is called before every
// pass of it (it may re-register routes: the latest one wins).
class Adaptador {
 public:
  virtual ~Adaptador() = default;
  virtual std::unique_ptr<TConector> Conector() const = 0;
  // The settings, the ERP rows the connector reads and the store's credentials and
  // quiet routes: a pass with nothing listed ends without problems.
  virtual void Prepara(Loja& loja) const = 0;
  // The store lists these orders (and answers each one's own requests).
  virtual void Lista(Loja& loja, const std::vector<Pedido>& pedidos) const = 0;
  // The ERP column the platform's order key is written to.
  virtual std::string ColunaChave() const { return "PED_CLI"; }

  // (d) Product export turned on with one exportable row, the store refusing it
  // (`recusa`) or accepting it.
  virtual void Exporta(Loja& loja, bool recusa) const {
    (void)loja;
    (void)recusa;
  }
  // How many times the store was sent that row.
  virtual int EnviosExportados(Loja& loja) const {
    (void)loja;
    return 0;
  }

  // The hooks below answer false (or 0) when the connector has no such script: the
  // scenario is then left out.

  // (b) Lista gives an order with `clienteIlegivel` a customer reply that cannot be read
  // (or a customer that cannot be used), the other orders good customers.
  virtual bool ClientePedido() const { return false; }

  // (c) Stock or price updates sent apart from the product, for one exportable row; the
  // store refuses them (`recusa`) or accepts them.
  virtual bool Estoque(Loja& loja, bool recusa) const {
    (void)loja;
    (void)recusa;
    return false;
  }
  // How many stock or price updates the store was sent.
  virtual int EnviosEstoque(Loja& loja) const {
    (void)loja;
    return 0;
  }

  // (e) Orders on a full page of the order list; 0: the list comes in one reply.
  virtual int PedidosPorPagina() const { return 0; }
  // The store lists `paginas` page by page; the last page is refused when `falha`.
  virtual void ListaPaginas(Loja& loja, const std::vector<std::vector<Pedido>>& paginas,
                            bool falha) const {
    (void)loja;
    (void)paginas;
    (void)falha;
  }

  // (iii) The order page size of a list linked by the reply's "Link" header, whose
  // ListaPaginas names the next page before other links and, after the first page, the
  // first and the previous ones; 0: the list is not linked so.
  virtual int PaginaLink() const { return 0; }
  // (iii) As ListaPaginas, the last page coming without any Link header.
  virtual void ListaSemLinksNoFim(Loja& loja,
                                  const std::vector<std::vector<Pedido>>& paginas) const {
    (void)loja;
    (void)paginas;
  }

  // (f) The order list answers 200 with the platform's error in its body.
  virtual bool ErroNaLista(Loja& loja) const {
    (void)loja;
    return false;
  }

  // (g) One record the connector creates on the store through a request (a purchase
  // order, a product, a customer, an invoice); the store takes the request and drops the
  // connection without a reply when `perde`, or answers it. The first call also puts the
  // record in the ERP; a later one changes the store's answer only.
  virtual bool Criacao(Loja& loja, bool perde) const {
    (void)loja;
    (void)perde;
    return false;
  }
  // How many create requests for that record the store received.
  virtual int EnviosCriacao(Loja& loja) const {
    (void)loja;
    return 0;
  }
  // Whether the connector settles such a record by asking the store for it by its key
  // (the store keeping one per key): once the store lists it, it is linked and its mark
  // goes, where others keep it for a person to check.
  virtual bool AssentaPelaLoja() const { return false; }

  // (h) From now on the mapping of order `numero` fails, as that of an order the platform
  // sent malformed would (0: none fails).
  virtual bool MapeamentoFalha(Loja& loja, int numero) const {
    (void)loja;
    (void)numero;
    return false;
  }
  // Whether the store lists orders by their status, not from a start date.
  virtual bool ListaPorStatus() const { return false; }

  // (iv) A word of the customer's name as the store's replies write it (in the order list,
  // or in the customer reply an order names), ending in an ASCII letter; nullptr when none.
  virtual const char* NomeCliente() const { return nullptr; }
  // From now on the store sends every `texto` of a reply as `bytes`.
  virtual void TrocaNasRespostas(Loja& loja, const std::string& texto,
                                 const std::string& bytes) const {
    loja.Servidor().ReplaceInReplies(texto, bytes);
  }

  // (v) The path of the request order `numero` alone is asked for by after the list (its
  // whole order); "" when the list brings each order whole.
  virtual std::string PedidoAParte(int numero) const {
    (void)numero;
    return "";
  }

  // (viii) Updates of rows the store already holds (their stock, price or product; no
  // create), accepted with a body: scripts them and answers how their requests are told;
  // none when the connector has no such script.
  using Requisicoes = std::function<bool(const fakes::RecordedRequest&)>;
  virtual Requisicoes Atualizacoes(Loja& loja) const {
    (void)loja;
    return {};
  }

  // (ix) A request the mapping of order `numero` depends on besides its own fetch of (v):
  // its customer, addresses, payments or transactions, or a list read for the pass (sellers,
  // payment conditions, carriers).
  struct Consulta {
    std::string caminho;  // its path
    std::string nome;     // what the "E" line of its failure names
    bool todos = false;   // every order listed needs it, not order `numero` alone
  };
  // The same requests, in the same order, for every `numero`; none when the connector asks
  // for nothing more than the order.
  virtual std::vector<Consulta> ConsultasDoPedido(int numero) const {
    (void)numero;
    return {};
  }

  // (x) One write the connector sends (a request other than GET) and the record it is for.
  enum class Efeito {
    Atualizacao,     // safe to repeat: sent again until its reply is read
    Criacao,         // a create whose expected status is its acceptance (nothing read back)
    CriacaoComId,    // a create that reads the new record's id from its reply
  };
  struct Escrita {
    Efeito efeito = Efeito::Atualizacao;
    std::string registro;  // the record it creates or sets (one create per record)
  };
  // Scripts a pass in which the connector sends its writes (export, stock, returns,
  // tracking turned on over records the store holds or lacks; every later pass of the
  // scenario runs the same script) and tells each request the store received: none for one
  // that is no write of the script. None when the connector has no such script.
  using Escritas = std::function<std::optional<Escrita>(const fakes::RecordedRequest&)>;
  virtual Escritas EscritasDoConector(Loja& loja) const {
    (void)loja;
    return {};
  }
  // Whether a create of unknown outcome is settled by asking the store at the next pass
  // (found: linked) rather than held for a person.
  virtual bool EscritaAssentadaPelaLoja() const { return false; }

  // (ii) The platform's error as the body of a reply whose status it answers on success;
  // "" when the connector has none to script. With RecusaNoCorpo(true) the refusals of (c)
  // and (d) come as that reply.
  virtual std::string CorpoDeErro() const { return ""; }
  void RecusaNoCorpo(bool sim) { recusaNoCorpo_ = sim; }
  // A refusal script's reply: `recusa`, or under RecusaNoCorpo the platform's error in a
  // reply of status `aceito`.
  fakes::CannedReply Recusa(fakes::CannedReply recusa, int aceito = 200) const {
    return recusaNoCorpo_ ? fakes::CannedReply(aceito, CorpoDeErro()) : recusa;
  }

 private:
  bool recusaNoCorpo_ = false;
};

// Connector `C` whose mapping of the order that names `numero` fails before reading it.
template <class C>
class MapeamentoFalho final : public C {
 public:
  explicit MapeamentoFalho(std::string numero) : numero_(std::move(numero)) {}

 protected:
  plataformas::PedidoMapeado MapeiaPedido(const integracao::JsonNode& pedido) override {
    if (pedido.Value().dump().find(numero_) != std::string::npos)
      throw std::runtime_error("data de emissão inválida");
    return C::MapeiaPedido(pedido);
  }

 private:
  std::string numero_;
};

// An adapter whose connector is a default-made `C`; with `kMapeiaJson` (a connector that
// maps each order from its JSON) the mapping failure of (h) is put in the connector.
template <class C, bool kMapeiaJson = true>
class AdaptadorDe : public Adaptador {
 public:
  std::unique_ptr<TConector> Conector() const override {
    if constexpr (kMapeiaJson)
      if (falha_ != 0) return std::make_unique<MapeamentoFalho<C>>(std::to_string(falha_));
    return std::make_unique<C>();
  }
  bool MapeamentoFalha(Loja& loja, int numero) const override {
    (void)loja;
    falha_ = numero;
    return kMapeiaJson;
  }

 protected:
  mutable int falha_ = 0;
};

// The adapters, one per connector (ContratoAdaptadores*_test.cpp).
std::unique_ptr<Adaptador> Flexy();
std::unique_ptr<Adaptador> WooCommerce();
std::unique_ptr<Adaptador> LojaIntegrada();
std::unique_ptr<Adaptador> MagentoREST();
std::unique_ptr<Adaptador> MagentoQel();
std::unique_ptr<Adaptador> QCommerce();
std::unique_ptr<Adaptador> NuvemShop();

// ContratoAdaptadoresC_test.cpp
std::unique_ptr<Adaptador> VarejoOnline();
std::unique_ptr<Adaptador> Mercos();

// ContratoAdaptadoresB_test.cpp
std::unique_ptr<Adaptador> Shopify();
std::unique_ptr<Adaptador> VTex();
std::unique_ptr<Adaptador> TrayCorp();
std::unique_ptr<Adaptador> Magazord();
std::unique_ptr<Adaptador> Neomode();
std::unique_ptr<Adaptador> Adsomos();
std::unique_ptr<Adaptador> Ideris();

// ContratoAdaptadoresD_test.cpp
std::unique_ptr<Adaptador> Inovasse();
std::unique_ptr<Adaptador> Tray();
std::unique_ptr<Adaptador> Bling();

// ContratoAdaptadoresE_test.cpp
std::unique_ptr<Adaptador> MagentoSoap();
std::unique_ptr<Adaptador> MagentoFenwa();
std::unique_ptr<Adaptador> MagentoDravi();

}  // namespace contrato
