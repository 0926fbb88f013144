// What the two Magento 2 catalogue exports share: the colour and size options, simple
// products by SKU, and configurable products with their options and children.
#include <algorithm>
#include <cctype>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "net/Json.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/magento2/ConectorMagento2.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// kEnvio names the event for simple products, configurable products, child links and the creation
// register alike, so all share one event in the logs.
const char* const kEnvio = "Envio de Produto";
const char* const kEnvioAtributo = "Envio de Atributo Prod. Configuravel";

// Linear search; appends only unseen values, keeping first-appearance order.
void Unico(std::vector<std::string>& lista, const std::string& valor) {
  if (std::find(lista.begin(), lista.end(), valor) == lista.end()) lista.push_back(valor);
}

// The option id in a creation reply: the text without quotes after its first "_".
std::string IdOpcao(const std::string& resposta) {
  // Strips every double quote, not only those at the ends: a reply "option_12" (quoted) yields 12,
  // and one without an underscore is taken whole.
  std::string texto;
  for (char c : resposta)
    if (c != '"') texto += c;
  const auto sublinhado = texto.find('_');
  texto = rtl::Trim(sublinhado == std::string::npos ? texto : texto.substr(sublinhado + 1));
  // Anything but a word (a notice or a page around it) names no option.
  const bool palavra = texto.size() <= 64 && std::all_of(texto.begin(), texto.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
  return palavra ? texto : "";
}

}  // namespace

// Clearing the flag with the entries keeps a failed reload from looking loaded.
void ListaOpcoes::Limpa() {
  opcoes_.clear();
  carregada = false;
}

void ListaOpcoes::Adiciona(const std::string& rotulo, const std::string& id) {
  // The key is the upper-cased label for case-blind lookup, while the label keeps its case.
  // Duplicates are not checked, and Busca returns the first.
  opcoes_.push_back({rtl::AnsiUpperCase(rotulo), rotulo, id});
}

std::string ListaOpcoes::Busca(const std::string& texto, int seletor) const {
  const std::string chave = rtl::AnsiUpperCase(texto);
  // A selector other than 0 or 1 answers empty even on a match, as does no match.
  for (const Opcao& o : opcoes_)
    if (o.chave == chave) return seletor == 0 ? o.id : seletor == 1 ? o.rotulo : "";
  return "";
}

void GrupoMagento::Filho(const std::string& filho, const std::string& cor, const std::string& tam) {
  Unico(filhos, filho);
  Unico(cores, cor);
  Unico(tamanhos, tam);
}

// Resets every member, including carimbos, enviado and emEstoque, before taking the new SKU.
void GrupoMagento::Limpa(const std::string& novoSku) {
  *this = GrupoMagento{};
  sku = novoSku;
}

void ConectorMagento2::CarregaOpcoesAtributo(int atributo, const std::string& nome,
                                             ListaOpcoes& lista) {
  RegistraLog("Inicio da busca dos atributos " + nome + " na API", "I");
  // Emptied first, so any failure below leaves the list empty and not loaded.
  lista.Limpa();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Atributos",
                      .log = "Não foi possível buscar os atributos " + nome + " na API.",
                      .descricao = "Nao foi possivel buscar os atributos " + nome + "."};
    if (Requisita(sessao, net::HttpMethod::Get,
                  Recurso("/rest/default/V1/products/attributes/{id}/options")
                      .Segmento("id", std::to_string(atributo)),
                  nullptr, {200}, falha)) {
      const integracao::JsonNode opcoes = sessao.JsonRetorno();
      if (opcoes.IsArray()) {
        for (std::size_t i = 0; i < opcoes.Count(); ++i) {
          // Non-object entries and blank labels are skipped; the value member is kept as the
          // option id.
          if (!opcoes[i].IsObject()) continue;
          const std::string rotulo = integracao::LeCampoJSON(opcoes[i], "label");
          if (!rtl::Trim(rotulo).empty())
            lista.Adiciona(rotulo, integracao::LeCampoJSON(opcoes[i], "value", true));
        }
        // Set for any array, even an empty one: an empty store list still counts as loaded and
        // lets EnviaOpcoes create every option.
        lista.carregada = true;
      } else {
        FalhaLeitura(sessao, falha, "A resposta não é uma lista");
      }
    }
  }
  RegistraLog("Fim da busca dos atributos " + nome + " na API", "I");
}

void ConectorMagento2::CarregaOpcoes() {
  // With neither export on, both lists keep whatever they held, flags included.
  if (!FbExpCoresTamanhos && !FbExpProdutos) return;
  CarregaOpcoesAtributo(FCorAtributo, "cores", FLstCores);
  CarregaOpcoesAtributo(FTamAtributo, "tamanhos", FLstTamanhos);
}

void ConectorMagento2::EnviaOpcoes(const std::vector<OpcaoNova>& opcoes, int atributo,
                                   ListaOpcoes& lista, const TextosOpcao& t) {
  if (!lista.carregada) {
    // Without the store's own list every option would be created a second time.
    RegistraLog("Não foi possível enviar as " + t.plural +
                    " para API: a lista de opções da loja não foi carregada",
                "E");
    return;
  }
  SessaoRest sessao(Rest());
  int criadas = 0;
  for (const OpcaoNova& o : opcoes) {
    // Already in the list by label, case aside: skipped. Options created earlier in this loop are
    // in the list too, so a repeated label is sent once.
    if (!lista.Busca(o.rotulo, 1).empty()) continue;
    const net::Json corpo = {
        {"option",
         {{"label", o.rotulo},
          {"value", o.valor},
          {"sort_order", 0},
          {"is_default", false},
          {"store_labels", net::Json::array({{{"store_id", 1}, {"label", o.rotulo}}})}}}};
    const Falha falha{
        .chave = o.rotulo,
        .evento = t.evento,
        .log = "Não foi possível enviar o atributo " + t.nome + " " + o.rotulo + " para API.",
        .descricao = t.descricao,
        .dump = t.dump + o.rotulo};
    // Found by its label in the store's list at the next pass when its id is not read.
    if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                   Recurso("/rest/default/V1/products/attributes/{id}/options")
                       .Segmento("id", std::to_string(atributo)),
                   &corpo, {200}, falha))
      continue;
    // The id is read only from a reply that is a document; a missing or non-word id is reported,
    // and the option is neither added nor counted.
    const std::string id = sessao.DocumentoRetorno() ? IdOpcao(sessao.ConteudoRetorno()) : "";
    if (id.empty()) {
      FalhaLeitura(sessao, falha, "Resposta sem o id da opção");
      continue;
    }
    lista.Adiciona(o.rotulo, id);
    ++criadas;
  }
  if (criadas > 0) RegistraLog(std::to_string(criadas) + t.contagem, "I");
}

net::Json ConectorMagento2::Atributo(const std::string& codigo, const std::string& valor) {
  return {{"attribute_code", codigo}, {"value", valor}};
}

net::Json ConectorMagento2::ItemEstoque(double estoque) {
  // Negative stock is sent as 0 and out of stock: -3 gives qty 0 and false, 2.5 gives qty 2.5 and
  // true.
  const double qtde = std::max(0.0, estoque);
  return {{"qty", NumeroJson(qtde)}, {"is_in_stock", qtde > 0}};
}

std::optional<std::string> ConectorMagento2::EnviaSimples(SessaoRest& sessao,
                                                          const std::string& sku,
                                                          const std::optional<std::string>& id,
                                                          const net::Json& produto,
                                                          const std::string& detalhe) {
  const net::Json corpo = {{"product", produto}};
  // An id means the store holds the product: it is updated by SKU in the path, and the given id is
  // answered back.
  if (id) {
    const Falha falha{
        .chave = sku,
        .evento = kEnvio,
        .log = "Não foi possível atualizar o produto " + *id + " SKU " + sku + " na API.",
        .descricao = "Nao foi possivel atualizar o produto na API. ID: " + *id,
        .dump = "EnvioProduto_" + sku};
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   Recurso("/rest/all/V1/products/{sku}").Segmento("sku", sku), &corpo, {200},
                   falha))
      return std::nullopt;
    Sucesso("Produto Alterado SKU " + sku + " ID " + *id + detalhe, sku, kEnvio,
            "Produto Alterado na API. ID " + *id);
    return id;
  }
  const Falha falha{.chave = sku,
                    .evento = kEnvio,
                    .log = "Não foi possível integrar o produto SKU " + sku + " na API.",
                    .descricao = "Nao foi possivel integrar o produto na API.",
                    .dump = "EnvioProduto_" + sku};
  // Held while an earlier create may have gone through without its reply.
  const Criacao registro = CriacaoSimples(sku);
  // When a create of this SKU is still marked as possibly done, no request goes and none is
  // answered, so the caller neither links nor stamps it.
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return std::nullopt;
  // Any result but Aceito answers none.
  if (Cria(sessao, net::HttpMethod::Post, "/rest/all/V1/products", &corpo, {200}, falha,
           registro) != Resultado::Aceito)
    return std::nullopt;
  // Without an id from the reply nothing is logged as inserted and none is answered, so EnviaFilho
  // neither joins nor stamps the product.
  const std::optional<std::string> criado = IdCriado(sessao, registro, IdNaRaiz);
  if (!criado) return std::nullopt;
  const std::string& novo = *criado;
  Sucesso("Produto Inserido SKU " + sku + " ID " + novo + detalhe, sku, kEnvio,
          "Produto inserido na API. ID " + novo);
  return novo;
}

// The same key, event and name serve the check and Cria here and CriacaoGravada in EnviaFilho, so
// the mark cleared there is the one checked here.
ConectorRest::Criacao ConectorMagento2::CriacaoSimples(const std::string& sku) {
  return {sku, kEnvio, "O produto " + sku};
}

bool ConectorMagento2::CarimbaItem(const integracao::VinculoProduto& v,
                                   const std::string& colunaId) {
  // An exception from the write is logged and answered as false rather than passed on, so one
  // failed stamp does not stop a caller's loop.
  try {
    GravaIDMD5Item(v, colunaId);
  } catch (const std::exception& e) {
    RegistraLog("Erro na gravação do ID / MD5 na PA_ITEN " + v.Nome() + " Erro: " + e.what(), "E");
    return false;
  }
  RegistraLog("Gravado o ID / MD5 na PA_ITEN " + v.Nome(), "I");
  return true;
}

bool ConectorMagento2::BuscaFilhosConfiguravel(SessaoRest& sessao, const std::string& sku) {
  RegistraLog("Inicio da busca do produto configurável na API. SKU " + sku, "I");
  // Emptied first so a previous group's children never count for this SKU.
  FLstProdutosAPI.clear();
  bool existe = false;
  try {
    // Sent directly rather than through Requisita, so a missing product raises no failure event:
    // any status but 200, or an error in the body, simply means not found.
    sessao.Executa(
        net::HttpMethod::Get,
        Recurso("/rest/default/V1/configurable-products/{sku}/children").Segmento("sku", sku));
    if (sessao.StatusRetorno(200) && !ErroNaResposta(sessao)) {
      // Existence rests on the status and body check alone; a reply that is not an array lists no
      // children.
      existe = true;
      const integracao::JsonNode filhos = sessao.JsonRetorno();
      // Entries that are not objects are skipped; SKUs are upper-cased for the case-blind match in
      // AssociaFilhosConfiguravel.
      for (std::size_t i = 0; filhos.IsArray() && i < filhos.Count(); ++i)
        if (filhos[i].IsObject())
          FLstProdutosAPI.push_back(
              rtl::AnsiUpperCase(integracao::LeCampoJSON(filhos[i], "sku", true)));
    }
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível buscar o produto configurável SKU " + sku + ". Exceção " +
                    sessao.Mascara(e.what()),
                "E");
  }
  RegistraLog("Fim da busca do produto configurável na API. SKU " + sku, "I");
  // False after an exception too, which sends the group down the creation path.
  return existe;
}

void ConectorMagento2::EnviaConfiguravel(SessaoRest& sessao, GrupoMagento& grupo, net::Json produto,
                                         const std::string& nome,
                                         const std::optional<std::string>& sites,
                                         const std::string& colunaId) {
  const std::string& sku = grupo.sku;
  RegistraLog("Inicia o envio do produto configurável SKU " + sku + " para API", "I");
  try {
    // The lookup also fills FLstProdutosAPI, which AssociaFilhosConfiguravel reads later; the two
    // must run in this order for the same SKU.
    const bool existe = BuscaFilhosConfiguravel(sessao, sku);
    net::Json extensao = {{"stock_item", {{"is_in_stock", grupo.emEstoque}}}};
    // The name goes on creation, and on update only when descriptions are exported; website_ids go
    // only on creation with sites given.
    if (!existe || FbExpDescProdutos) produto["name"] = nome;
    if (!existe && sites) extensao["website_ids"] = net::Json::array({*sites});
    produto["extension_attributes"] = extensao;
    const net::Json corpo = {{"product", produto}};
    const Falha falha{
        .chave = sku,
        .evento = kEnvio,
        .log = "Não foi possível integrar o produto configurável SKU " + sku + " na API.",
        .descricao = "Nao foi possivel integrar o produto configuravel na API.",
        .dump = "EnvioProduto_" + sku};
    // A new one is created on its status, whatever the reply's text (its children's list
    // finds it at the next pass); one the store holds is updated.
    const bool aceito =
        existe ? Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                           Recurso("/rest/all/V1/products/{sku}").Segmento("sku", sku), &corpo,
                           {200}, falha)
               : Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                           "/rest/all/V1/products/", &corpo, {200}, falha);
    // Options, child links and digests follow only an accepted product; failures in the first two
    // are reported by their own requests and do not stop the digests.
    if (aceito) {
      Sucesso("Produto configurável integrado SKU " + sku + " na API", sku, kEnvio,
              "Produto configuravel integrado na API.");
      EnviaOpcoesConfiguravel(sessao, grupo);
      AssociaFilhosConfiguravel(sessao, grupo);
      // CarimbaItem logs its own failure; the remaining digests are still written.
      for (const auto& carimbo : grupo.carimbos) CarimbaItem(carimbo, colunaId);
    }
  } catch (const std::exception& e) {
    FalhaExcecao(sessao,
                 {.chave = sku,
                  .evento = kEnvio,
                  .log = "Não foi possível integrar o produto configurável SKU " + sku + " na API.",
                  .descricao = "Nao foi possivel integrar o produto configuravel na API.",
                  .dump = "EnvioProduto_" + sku},
                 e.what());
  }
  // Cleared on every path: after a rejected product its rows keep their old digests, so the next
  // pass sends them again.
  grupo.carimbos.clear();
  RegistraLog("Fim do envio do produto configurável SKU " + sku + " para API", "I");
}

void ConectorMagento2::EnviaOpcoesConfiguravel(SessaoRest& sessao, const GrupoMagento& grupo) {
  RegistraLog("Inicio do envio dos atributos do produto configurável", "I");
  struct Lado {
    int atributo;
    const char* rotulo;
    const std::vector<std::string>* valores;
    const ListaOpcoes* lista;
    const char* sucessoLog;
    const char* sucessoEvento;
    const char* falhaDescricao;
  };
  // Colour first, then size, each in its own try so a failure of one still sends the other.
  const Lado lados[] = {{FCorAtributo, "cor", &grupo.cores, &FLstCores,
                         "Atributo cor do produto configurável integrado SKU ",
                         "Atributo cor do produto configuravel integrado na API.",
                         "Nao foi possivel integrar o atributo cor no produto configuravel."},
                        {FTamAtributo, "tamanho", &grupo.tamanhos, &FLstTamanhos,
                         "Atributo tamanho do produto configurável integrado SKU ",
                         "Atributo tamanho do produto configuravel integrado.",
                         "Nao foi possivel integrar o atributo tamanho no produto configuravel."}};
  for (const Lado& l : lados) {
    const Falha falha{.chave = grupo.sku,
                      .evento = kEnvioAtributo,
                      .log = std::string("Não foi possível integrar o atributo ") + l.rotulo +
                             " no produto configurável SKU " + grupo.sku + ".",
                      .descricao = l.falhaDescricao,
                      .dump = "EnvioAtributoProd_" + grupo.sku};
    try {
      // Each of the group's labels becomes the option id its list holds, as value_index.
      net::Json valores = net::Json::array();
      // An option id that is not a number stops this option's request (JsonError).
      for (const std::string& v : *l.valores)
        valores.push_back({{"value_index", NumeroJson(l.lista->Busca(v))}});
      // attribute_id goes as text; position and is_use_default are fixed.
      const net::Json corpo = {{"option",
                                {{"attribute_id", std::to_string(l.atributo)},
                                 {"label", l.rotulo},
                                 {"position", 0},
                                 {"is_use_default", true},
                                 {"values", valores}}}};
      // Posted at every send of the configurable: the store keeps one per attribute.
      if (Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao,
                    Recurso("/rest/default/V1/configurable-products/{sku}/options")
                        .Segmento("sku", grupo.sku),
                    &corpo, {200}, falha))
        Sucesso(l.sucessoLog + grupo.sku, grupo.sku, kEnvioAtributo, l.sucessoEvento);
    } catch (const std::exception& e) {
      FalhaExcecao(sessao, falha, e.what());
    }
  }
  RegistraLog("Fim do envio dos atributos do produto configurável", "I");
}

void ConectorMagento2::AssociaFilhosConfiguravel(SessaoRest& sessao, const GrupoMagento& grupo) {
  RegistraLog("Inicio da associação dos produtos simples ao configurável na API", "I");
  // Children whose SKU, case aside, the store already lists are skipped; the failure event is
  // keyed by the configurable SKU, the success by the child's.
  for (const std::string& filho : grupo.filhos) {
    const std::string chave = rtl::AnsiUpperCase(filho);
    if (std::find(FLstProdutosAPI.begin(), FLstProdutosAPI.end(), chave) != FLstProdutosAPI.end())
      continue;
    const std::string texto = "Não foi possível associar o produto simples SKU " + filho +
                              " ao configurável " + grupo.sku + ".";
    const Falha falha{.chave = grupo.sku,
                      .evento = kEnvio,
                      .log = texto,
                      .descricao = texto,
                      .dump = "EnvioProduto_" + filho};
    const net::Json corpo = {{"childSku", filho}};
    // A link the store keeps once (its children's list above leaves it out next time).
    if (Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao,
                  Recurso("/rest/default/V1/configurable-products/{sku}/child")
                      .Segmento("sku", grupo.sku),
                  &corpo, {200}, falha))
      Sucesso("Produto simples SKU " + filho + " associado ao configurável " + grupo.sku, filho,
              kEnvio, "Produto simples associado ao configurável " + grupo.sku + " na API.");
  }
  RegistraLog("Fim da associação dos produtos simples ao configurável na API", "I");
}

}  // namespace plataformas
