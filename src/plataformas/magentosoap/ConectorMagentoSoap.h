#pragma once
// What the Magento SOAP connectors share: the SOAP client bound to the store's service
// description, the session opened by login and ended when the pass's connector goes, the
// copy of the last request (masked) kept for the next error line, and the report of a
// fault or failed exchange (an "E" line with the session id and key masked, the exchange
// dumped when "SalvarExcecao" is on).
#include <array>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "integracao/UntFuncoes.h"
#include "net/soap/RemoteInterface.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Strings.h"

namespace plataformas {

// The `filters` record of any binding with one complex condition per {field, operator,
// value}.
template <class Filtros>
std::unique_ptr<Filtros> FiltroSoap(std::initializer_list<std::array<std::string, 3>> condicoes) {
  using Lista = std::remove_cvref_t<decltype(std::declval<Filtros&>().complex_filter())>;
  using Condicao = std::remove_pointer_t<decltype(std::declval<Lista&>().front())>;
  using Valor =
      typename std::remove_cvref_t<decltype(std::declval<Condicao&>().value())>::element_type;
  Lista lista;
  for (const auto& [campo, operador, valor] : condicoes) {
    auto condicao = std::make_unique<Condicao>();
    condicao->key() = campo;
    condicao->value() = std::make_unique<Valor>();
    condicao->value()->key() = operador;
    condicao->value()->value() = valor;
    lista.push_back(std::move(condicao));
  }
  auto filtros = std::make_unique<Filtros>();
  filtros->Setcomplex_filter(std::move(lista));
  return filtros;
}

class ConectorMagentoSoap : public ConectorRest {
 protected:
  // The page of the national electronic-invoice portal named in invoice comments.
  static constexpr const char* kPortalNFe = "https://www.nfe.fazenda.gov.br/portal/principal.aspx";
  // The event of a product the store refused.
  static constexpr const char* kEventoProduto = "Envio de Produto";

  ConectorMagentoSoap();
  ~ConectorMagentoSoap() override;

  // A new SOAP client on the settings' description address (FEnderECommerce), the service
  // "MagentoService" and `porta`, through the settings' proxy.
  soap::RemoteInterface& Vincula(const std::string& porta);

  // Sees each request (true) and each response (false) as it goes, already masked.
  using Copia =
      std::function<void(std::string_view operacao, const std::string& mensagem, bool requisicao)>;
  void CopiaMensagens(Copia copia) { copia_ = std::move(copia); }

  // `texto` with the usual secrets, the session id and the API key masked.
  std::string Mascara(std::string_view texto) const;
  // The exception's message, masked.
  std::string Mensagem(const std::exception& e) const { return Mascara(e.what()); }

  // An "E" line `prefixo` + the masked message; with "SalvarExcecao" on, the last exchange
  // is dumped as `dump` (masked).
  void FalhaSoap(const std::string& prefixo, const std::exception& e,
                 const std::string& dump = "MagentoSoap");
  // A record the store refused: FalhaSoap's line and dump, and a failed `evento` event keyed
  // `chave`, once while the refusal stands. The record is left to be sent again.
  void RecusaSoap(const std::string& prefixo, const std::exception& e, const std::string& chave,
                  const std::string& evento);
  // The same for a refusal the store answered without a fault: the line `mensagem`.
  void Recusa(const std::string& mensagem, const std::string& chave, const std::string& evento);

  // The create of `registro` through the store's client (`envia`), as the kit's CriaPor
  // holds and marks it: a fault or a request that never left is the store's refusal,
  // reported by `recusa`; a reply lost after it left, or an error page without a fault,
  // marks the record. The store keeps one product per SKU: a marked record is settled by
  // `procura` (the store asked by its SKU) on the next pass. Created or found, the caller
  // writes the id with GravaCriacao.
  Envio CriaSoap(const Criacao& registro, const std::function<void()>& envia,
                 const std::function<void(const std::exception&)>& recusa,
                 const std::function<bool()>& procura);

  // The log texts of an order import.
  struct TextosImportacao {
    std::string inicio, falha, fim;  // falha: before the failure's message
  };
  // Imports the store's orders `ids` (increment ids) into the client datasets: one whose
  // key the ERP holds is skipped; `importa` reads and appends one; a PedidoIgnorado holds
  // that order whole (reported once while it stands) and the next goes on; so does any
  // other failure of one order. The orders are listed by status: a held one comes again.
  bool ImportaPedidosSoap(
      const std::vector<std::string>& ids, const TextosImportacao& textos,
      const std::function<void(const std::string& id, const std::string& chave)>& importa);

  // The order salesOrderInfo answered for the increment id `id`. The store listed or
  // holds that order, so an answer without it (none, an empty entity, or another order)
  // is a failed read: it raises, naming the order, and the caller holds the order (or the
  // report back waits) as for a fault.
  template <class Pedido>
  static const Pedido& PedidoLido(const Pedido* pedido, const std::string& id) {
    const std::string lido = pedido ? magentosoap::Normaliza(pedido->increment_id()) : "";
    if (lido.empty())
      throw std::runtime_error("o site não devolveu o pedido " + id +
                               " (salesOrderInfo sem resultado)");
    if (lido != magentosoap::Normaliza(id))
      throw std::runtime_error("o site devolveu o pedido " + lido + " no lugar do pedido " + id);
    return *pedido;
  }

  // Sends endSession through `fim` when a session was opened; a failure is only logged.
  void EncerraSessao(const std::function<void()>& fim);
  // Keeps the session id the store's login answered; no log line or dump shows it, in
  // any spelling.
  void AbreSessao(std::string id);
  // AbreSessao with the id `login` asks the store for. The login's reply may carry the id
  // whatever it is: a failure after a reply came raises soap::LoginRecusado's text (its
  // kind and size, never a word of it), and no dump holds that reply.
  void Loga(const std::function<std::string()>& login);

  // The session of a document/literal binding: the "I" line `inicio`, then `porta` bound
  // as `servidor`, the login with the settings' user and API key, and `depois`; a failure
  // is the "E" line `erro` + its message, and false.
  template <class Login, class Porta>
  bool Entra(std::unique_ptr<Porta>& servidor, const std::string& porta, const std::string& inicio,
             const std::string& erro, const std::function<void()>& depois) {
    RegistraLog(inicio, "I");
    try {
      servidor = Vincula(porta).template As<Porta>();
      Login login;
      login.username() = FUsuario;
      login.apiKey() = FSenha;
      Loga([&] { return servidor->login(login)->result(); });
      depois();
      return true;
    } catch (const std::exception& e) {
      FalhaSoap(erro, e);
      return false;
    }
  }
  // Ends the session Entra opened, when it did.
  template <class Fim, class Porta>
  void Sai(const std::unique_ptr<Porta>& servidor) {
    if (!servidor) return;
    EncerraSessao([&] {
      Fim fim;
      fim.sessionId() = FSessionID;
      servidor->endSession(fim);
    });
  }

  // Numbers as the store reads them: "." as the decimal mark.
  static std::string Numero(double valor);
  // A store amount ("15.0000"; blank or unreadable gives 0).
  static double Valor(const std::string& texto);

  // One address of a store customer, whatever the binding.
  struct EnderecoLoja {
    std::string rua, cep, telefone, cidade;
    bool cobranca = false, entrega = false;
  };
  // The customer's address columns from the store's addresses: the first one fills the
  // main address, the last default shipping one the main and delivery address, the last
  // default billing one the billing address; each postal code with its city. `arroba`: "@"
  // also separates the street's lines.
  static void PreencheEnderecos(const std::vector<EnderecoLoja>& enderecos, PedidoMapeado& p,
                                bool arroba);

  // A customer the store does not keep, never asked for: no customer id (none, unreadable,
  // or not above 0, as no store customer has), or marked as a guest.
  template <class Pedido>
  static bool Convidado(const Pedido& pedido) {
    return magentosoap::IdInteiro(pedido.customer_id()) <= 0 ||
           rtl::Trim(pedido.customer_is_guest()) == "1";
  }
  // A guest's customer as the order names it: the billing (else shipping) name, the
  // order's e-mail and tax number, and its two addresses.
  template <class Pedido>
  static void ClienteDoPedido(const Pedido& pedido, PedidoMapeado& p, bool arroba) {
    const auto* cobranca = pedido.billing_address();
    const auto* entrega = pedido.shipping_address();
    const auto* nome = cobranca ? cobranca : entrega;
    std::string documento;
    if constexpr (requires { pedido.customer_taxvat(); }) documento = pedido.customer_taxvat();
    p.cliente.Texto("CNPJ", integracao::SoNumeros(documento));
    p.cliente.Texto(
        "NOME", magentosoap::JuntaNome(nome ? nome->firstname() : pedido.customer_firstname(), "",
                                       nome ? nome->lastname() : pedido.customer_lastname()));
    p.cliente.Texto("EMAIL", pedido.customer_email());
    std::vector<EnderecoLoja> enderecos;
    for (const auto* e : {cobranca, entrega})
      if (e)
        enderecos.push_back(
            {e->street(), e->postcode(), e->telephone(), e->city(), e == cobranca, e == entrega});
    PreencheEnderecos(enderecos, p, arroba);
  }

  std::string FSessionID;

 private:
  static constexpr std::string_view kLogin = "login";
  std::unique_ptr<soap::RemoteInterface> rio_;
  Copia copia_;
  void Dump(const std::string& dump, const std::string& mensagem);
  void CopiaLogin(const std::string& id);

  std::string operacao_, requisicao_, resposta_;
  bool respondida_ = false;          // the last request got a reply
  std::size_t tamanhoResposta_ = 0;  // its size
  int statusResposta_ = 0;           // and HTTP status
  std::string respostaLogin_;        // the login's reply until its session id is known
};

}  // namespace plataformas
