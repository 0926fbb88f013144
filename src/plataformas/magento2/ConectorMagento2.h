#pragma once
// What the two Magento 2 REST connectors share: one transport (bearer token, time-out, the
// fixed pause, only 200 as success), the store's error text, the small text routines of
// their order imports and returns, and the colour and size options, simple products and
// configurable products of their catalogue exports.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "integracao/JsonNode.h"
#include "integracao/RegistroMD5.h"
#include "plataformas/kit/ConectorRest.h"

namespace data {
class DataSet;
}
namespace db {
class TJovQuery;
}

namespace plataformas {

class ExportaProdutos;

// The street lines of a Magento address.
struct EnderecoMagento {
  std::string rua, numero, complemento, bairro;
};

// A Magento SKU "CODE-COLOUR-SIZE" in its three parts.
struct SkuMagento {
  std::string codigo, cor, tam;
};

// The options of the store's colour or size attribute: label (any case) to option id.
class ListaOpcoes {
 public:
  void Limpa();
  void Adiciona(const std::string& rotulo, const std::string& id);
  // The option id (selector 0) or the label (1) of the first entry whose label matches
  // `texto` regardless of case; "" when none.
  std::string Busca(const std::string& texto, int seletor = 0) const;
  // The store's list was read in this pass: only then may options be created.
  bool carregada = false;

 private:
  struct Opcao {
    std::string chave, rotulo, id;
  };
  std::vector<Opcao> opcoes_;
};

// One configurable product being gathered from its export rows.
struct GrupoMagento {
  std::string sku;
  std::vector<std::string> filhos, cores, tamanhos;  // distinct, in order of first appearance
  bool enviado = false;                              // a simple product of it went now
  bool emEstoque = false;
  // Digests of the simple products sent now, written only once the store took the
  // configurable product, so a failed one sends the whole group again.
  std::vector<integracao::VinculoProduto> carimbos;
  void Filho(const std::string& sku, const std::string& cor, const std::string& tam);
  void Limpa(const std::string& novoSku);
};

// How EnviaOpcoes names what it creates.
struct TextosOpcao {
  std::string nome;       // "cor", "tamanho"
  std::string plural;     // "cores novas", "tamanhos novos"
  std::string evento;     // LOG_INTEGRACAO event
  std::string descricao;  // failed event text before " Retorno: "
  std::string dump;       // dump name prefix
  std::string contagem;   // text after the count of created options
};

// One option to have in the store: looked up and labelled by `rotulo`, sent with `valor`.
struct OpcaoNova {
  std::string rotulo, valor;
};

class ConectorMagento2 : public ConectorRest {
 public:
  // The store's error reply carries its "message", whatever its status.
  std::optional<std::string> ErroNoCorpo(const integracao::JsonNode& raiz) const override;
  bool LeErroNoCorpo() const override { return true; }

 protected:
  // `tempo`: the time-out of a whole request.
  explicit ConectorMagento2(std::chrono::milliseconds tempo);

  // The bearer token every request carries.
  virtual std::string TokenPortador() const = 0;
  ConfiguracaoRest Rest() const;

  // The reply's "message" without brackets, braces and quotes, colons as blanks; the raw
  // reply when it has none.
  std::optional<std::string> MensagemRetorno(const SessaoRest& sessao) override;

  // A customer account of the store; none when the lookup failed (reported).
  std::optional<integracao::JsonNode> BuscaClienteAPI(const std::string& id);

  // ---- Colour and size options ----
  // Fills `lista` with the options of attribute `atributo`; on any failure it stays empty
  // and not loaded (reported).
  void CarregaOpcoesAtributo(int atributo, const std::string& nome, ListaOpcoes& lista);
  // Both lists, when a step of the pass uses them (colours and sizes, or products).
  void CarregaOpcoes();
  // Creates in the store every option of `opcoes` that `lista` does not hold, adding each
  // created one. Nothing is created when the store's list could not be read.
  void EnviaOpcoes(const std::vector<OpcaoNova>& opcoes, int atributo, ListaOpcoes& lista,
                   const TextosOpcao& textos);
  ListaOpcoes FLstCores, FLstTamanhos;

  // ---- Steps both connectors run alike ----
  // The orders BuscaDados read (FPedidosLidos), those `Novos` keeps imported each whole;
  // then the count of orders examined (FPedidosContados) logged and the list emptied.
  bool CarregaCDS() override;
  // Of the orders read, those to import; the others are handled here. All by default.
  virtual std::vector<ItemLido> Novos(const std::vector<ItemLido>& lidos) { return lidos; }
  std::vector<ItemLido> FPedidosLidos;
  int FPedidosContados = 0;  // orders examined, also those not imported

  // Options read from the ERP: `sql` (aliases TP for the price row and PA for the item
  // row), the exportable rows' condition, `extra` lines; `opcao` of each row.
  struct OpcoesERP {
    std::vector<std::string> sql{}, extra{};
    std::function<OpcaoNova(const data::DataSet&)> opcao{};
    std::string erro{};  // the log text before the exception when the query fails
  };
  // Creates the options `consulta` reads that the store lacks (EnviaOpcoes); false
  // (logged) when the query fails.
  bool EnviaOpcoesERP(const OpcoesERP& consulta, int atributo, ListaOpcoes& lista,
                      const TextosOpcao& textos);
  // The colours `consulta` reads, as colour options.
  bool EnviaCoresERP(const OpcoesERP& consulta);
  // The sizes of the exportable item rows as size options.
  bool EnviaTamanhos() override;

  // ---- Products ----
  // Builds (`monta`) and opens the catalogue query and logs its row count; false (logged
  // with the step's end) when it could not.
  bool AbreProdutos(db::TJovQuery& query, const std::function<void()>& monta);
  // One export row's simple product: its SKU, store id (empty: new), digest, colour label.
  struct LinhaSimples {
    std::string codigo{}, cor{}, tam{}, sku{}, id{}, md5{}, rotuloCor{};
  };
  // Reads `linha` from the row; a row the store already holds joins `grupo` at once, and
  // false when it is unchanged (nothing to send).
  static bool PreparaSimples(const data::DataSet& q, GrupoMagento& grupo,
                             const ExportaProdutos& exporta, const std::string& colunaId,
                             LinhaSimples& linha);
  // A simple product's body: SKU, the row's PRECO and PESO, `atributos`.
  static net::Json Simples(const data::DataSet& q, const std::string& sku, net::Json atributos);
  // Sends `produto` of `linha` (EnviaSimples); once the store took it, a new one joins
  // `grupo` and keeps its id at once (so the next pass updates it whatever happens to its
  // configurable product), and its digest waits for the configurable product. False when
  // the store did not take it.
  bool EnviaFilho(SessaoRest& sessao, GrupoMagento& grupo, const LinhaSimples& linha,
                  const net::Json& produto, const std::string& detalhe,
                  const std::string& colunaId);
  // The simple product `sku`: updated (PUT) when `id` is given, else created (POST, Cria:
  // one whose create reply was lost is not created again, and a new one stays marked until
  // its id is stamped, CriacaoSimples).
  // Answers the store's id (the given one on update) or none when it was not taken.
  std::optional<std::string> EnviaSimples(SessaoRest& sessao, const std::string& sku,
                                          const std::optional<std::string>& id,
                                          const net::Json& produto, const std::string& detalhe);
  static Criacao CriacaoSimples(const std::string& sku);
  // Writes the platform id and digest of a row to `colunaId` of PA_ITEN; false (logged)
  // when it could not.
  bool CarimbaItem(const integracao::VinculoProduto& vinculo, const std::string& colunaId);
  // The group's configurable product `produto` (without name and extension attributes):
  // updated when the store lists its children, else created (with `sites` when given);
  // then its options and children, and the digests of its sent rows are written.
  void EnviaConfiguravel(SessaoRest& sessao, GrupoMagento& grupo, net::Json produto,
                         const std::string& nome, const std::optional<std::string>& sites,
                         const std::string& colunaId);
  bool BuscaFilhosConfiguravel(SessaoRest& sessao, const std::string& sku);
  void EnviaOpcoesConfiguravel(SessaoRest& sessao, const GrupoMagento& grupo);
  void AssociaFilhosConfiguravel(SessaoRest& sessao, const GrupoMagento& grupo);

  // True when the ERP holds the product in this colour and size (PA_ITEN).
  bool ExisteItemERP(const SkuMagento& item);

  // ---- Addresses into the customer row ----
  // The street lines of `endereco`; empty parts and an "E" line when not four.
  EnderecoMagento Rua(const integracao::JsonNode& endereco);
  static void Principal(LinhaCDS& c, const EnderecoMagento& e,
                        const integracao::JsonNode& endereco);
  static void Cobranca(LinhaCDS& c, const EnderecoMagento& e, const integracao::JsonNode& endereco);
  static void Entrega(LinhaCDS& c, const EnderecoMagento& e, const integracao::JsonNode& endereco,
                      bool complemento);
  // The address's postal code with its city, once per order.
  static void Cep(PedidoMapeado& p, const integracao::JsonNode& endereco);
  // An account's addresses: the first as main address, then the default billing and the
  // default shipping ones (the latter also as main address).
  void EnderecosConta(const integracao::JsonNode& conta, PedidoMapeado& p, bool complementoEntrega);
  // "30 60 90 " for three monthly instalments.
  static std::string Prazos(int parcelas);

  // ---- Order return ----
  // Opens one phase's query: `linhas`, the order collection condition when one is set
  // (`alias`.COLECAO), and :DATA = the start date less `dias`. False (logged with
  // `fase`) when it cannot be opened.
  bool AbreSQLRetorno(db::TJovQuery& query, std::vector<std::string> linhas,
                      const std::string& alias, int dias, const std::string& fase);
  // POSTs a status-history comment {"statusHistory": `historico`} to the store's order `id`.
  Resultado EnviaComentario(const std::string& id, const net::Json& historico, const Falha& falha,
                            const Falha& excecao);
  // POSTs a shipment to the store's order `id`.
  Resultado EnviaEnvio(const std::string& id, const net::Json& corpo, const Falha& falha,
                       const Falha& excecao);
  // The order's return state in the ERP after the store accepted a step. A failure is
  // reported (the store already holds the step) and answered false.
  bool MarcaRetorno(const std::string& numero, const std::string& estado, const std::string& chave);

 public:
  // {"attribute_code": codigo, "value": valor}
  static net::Json Atributo(const std::string& codigo, const std::string& valor);
  // "stock_item" of a simple product: qty (never below 0) and in stock.
  static net::Json ItemEstoque(double estoque);
  // "DD/MM/YYYY" as "YYYY-M-D"; parts missing or unreadable take today's.
  static std::string ConverteData(const std::string& texto);
  // Without one leading and one trailing double quote.
  static std::string RemoveAspas(const std::string& texto);
  // Street, number, complement and district of an array of exactly four lines; all empty
  // (and false) otherwise.
  static bool SeparaEndereco(const integracao::JsonNode& linhas, EnderecoMagento& endereco);
  static SkuMagento SeparaSKU(const std::string& sku);

 private:
  std::chrono::milliseconds tempo_;
  // SKUs (upper case) the store lists as children of the configurable product being sent.
  std::vector<std::string> FLstProdutosAPI;
};

}  // namespace plataformas
