// The exports of the Magento (Bis2Bis) connector: colour options, one simple product per
// code, colour and size under one configurable product per code, customers, pictures.
#include <cmath>
#include <set>
#include <vector>

#include "integracao/RegistroMD5.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "net/OAuth1.h"
#include "plataformas/magentosoap/TMagento.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Strings.h"
#include "untMagentoSoap_Tarsi.h"

namespace T = untMagentoSoap_Tarsi;
using plataformas::magentosoap::IdInteiro;

namespace {

std::string Texto(const data::DataSet& ds, const char* campo) {
  return ds.FieldByName(campo).AsString();
}
double NumeroDe(const data::DataSet& ds, const char* campo) {
  return ds.FieldByName(campo).IsNull() ? 0 : ds.FieldByName(campo).AsFloat();
}

// The stock of a quantity: none at 0 or below.
std::unique_ptr<T::catalogInventoryStockItemUpdateEntity> Estoque(double quantidade,
                                                                  const std::string& texto) {
  auto estoque = std::make_unique<T::catalogInventoryStockItemUpdateEntity>();
  estoque->Setqty(quantidade > 0 ? texto : "0");
  estoque->Setis_in_stock(quantidade > 0 ? 1 : 0);
  estoque->Setmanage_stock(1);
  estoque->Setuse_config_manage_stock(0);
  return estoque;
}

}  // namespace

// Clears the map first, then lists the attributes of set 4 and, for each one whose code equals
// codigo, fetches its options and maps the uppercased label to the option value. With no matching
// attribute the map ends empty. Two options whose labels differ only in case end as one entry, and
// the later option's value wins.
void TMagento::CarregaOpcoesAtributo(const std::string& codigo,
                                     std::map<std::string, std::string>& lista) {
  lista.clear();
  T::catalogProductAttributeListRequestParam atributos;
  atributos.sessionId() = FSessionID;
  atributos.setId() = 4;
  const auto resposta = FServer->catalogProductAttributeList(atributos);
  for (const T::catalogAttributeEntity* a : resposta->result()) {
    if (a->code() != codigo) continue;
    T::catalogProductAttributeOptionsRequestParam opcoes;
    opcoes.sessionId() = FSessionID;
    opcoes.attributeId() = a->attribute_id();
    const auto valores = FServer->catalogProductAttributeOptions(opcoes);
    for (const T::catalogAttributeOptionEntity* o : valores->result())
      lista[rtl::AnsiUpperCase(o->label_())] = o->value();
  }
}

// The key is uppercased to match the keys CarregaOpcoesAtributo writes, so the lookup ignores
// case. An unknown colour gives an empty string, which EnviaCores reads as "new" and DadosSimples
// sends as the colour value.
std::string TMagento::BuscaIDLista(const std::string& rotulo) const {
  const auto it = FLstCores.find(rtl::AnsiUpperCase(rotulo));
  return it == FLstCores.end() ? "" : it->second;
}

// Collects the distinct colours of DadosCores that are not blank and not yet in FLstCores. Each is
// added as an option of attribute FCorAtributo. When any were added, the options are reloaded so
// that BuscaIDLista finds the new ids during the product export.
bool TMagento::EnviaCores() {
  RegistraLog("Inicia o envio de cores novas", "I");
  data::ClientDataSet cores;
  DadosCores(cores);
  std::vector<std::string> novas;
  std::set<std::string> vistas;
  if (cores.Active())
    for (cores.First(); !cores.Eof(); cores.Next()) {
      // Uppercased before every check, so "azul" and "Azul" both become "AZUL" and are sent once.
      const std::string cor = rtl::AnsiUpperCase(Texto(cores, "DESCOR"));
      // The set insert is reached only for non-blank, unknown colours, so it only removes repeats
      // among the new ones.
      if (!rtl::Trim(cor).empty() && BuscaIDLista(cor).empty() && vistas.insert(cor).second)
        novas.push_back(cor);
    }
  // A failure only suppresses the success log; the reload below still runs.
  bool falhou = false;
  for (const std::string& cor : novas) {
    try {
      T::catalogProductAttributeAddOptionRequestParam opcao;
      opcao.sessionId() = FSessionID;
      opcao.attribute() = std::to_string(FCorAtributo);
      opcao.data() = std::make_unique<T::catalogProductAttributeOptionEntityToAdd>();
      // The same label is sent for store ids "0" and "1".
      for (const char* loja : {"0", "1"}) {
        auto rotulo = std::make_unique<T::catalogProductAttributeOptionLabelEntity>();
        rotulo->store_id() = {loja};
        rotulo->value() = cor;
        opcao.data()->label_().push_back(std::move(rotulo));
      }
      FServer->catalogProductAttributeAddOption(opcao);
    } catch (const std::exception& e) {
      RecusaSoap("Não foi possível incluir a cor " + cor + ". Exceção ", e, cor, "Envio de Cores");
      falhou = true;
    }
  }
  if (!novas.empty()) {
    if (!falhou) RegistraLog("Cores novas enviadas com sucesso", "I");
    try {
      CarregaOpcoesAtributo("color", FLstCores);
    } catch (const std::exception& e) {
      FalhaSoap("Não foi possível carregar as cores do site. Exceção ", e);
    }
  }
  RegistraLog("Fim do envio de cores novas", "I");
  // A colour that failed is tried again next pass; the later steps still run.
  return true;
}

// Asks for SKU equal to sku, then still checks each result's SKU exactly and requires an id that
// IdInteiro rates at zero or above. The first match wins. Server exceptions propagate to the
// caller, which CriaLinha's lookup callback relies on.
std::optional<std::string> TMagento::ProcuraProduto(const std::string& sku) {
  T::catalogProductListRequestParam lista;
  lista.sessionId() = FSessionID;
  lista.filters() = plataformas::FiltroSoap<T::filters>({{"SKU", "EQ", sku}});
  const auto produtos = FServer->catalogProductList(lista);
  for (const T::catalogProductEntity* p : produtos->result())
    if (p->sku() == sku && IdInteiro(p->product_id()) >= 0) return p->product_id();
  return std::nullopt;
}

// Any failure of the lookup is logged and returns nullopt. A product that could not be looked up
// is therefore handled like one the store does not have, which sends EnviaLinha down the create
// path.
std::optional<std::string> TMagento::BuscaIDProduto(const std::string& sku) {
  try {
    return ProcuraProduto(sku);
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível carregar a lista de produtos " + sku + ". Exceção " + Mensagem(e),
                "I");
  }
  return std::nullopt;
}

// Builds the simple-product payload from the current row. DESCRICAO fills name, description and
// short description. A null PRECO_00, PESO or QUANTIDADE counts as 0. The colour attribute carries
// the option id of DESCOR from FLstCores, so colours must be loaded by EnviaCores first.
std::unique_ptr<TMagento::Dados> TMagento::DadosSimples(const data::ClientDataSet& linha) const {
  auto dados = std::make_unique<Dados>();
  const std::string descricao = Texto(linha, "DESCRICAO");
  dados->Setname_(descricao);
  dados->Setdescription(descricao);
  dados->Setshort_description(descricao);
  // The numeric fields go through Numero, so they follow the format that method gives, not the
  // default of std::to_string.
  dados->Setprice(Numero(NumeroDe(linha, "PRECO_00")));
  dados->Setvisibility("1");
  dados->Setweight(Numero(NumeroDe(linha, "PESO")));
  dados->Setstatus("1");
  dados->Settax_class_id("1");
  const double quantidade = NumeroDe(linha, "QUANTIDADE");
  dados->Setstock_data(Estoque(quantidade, Numero(quantidade)));
  T::associativeArray atributos;
  atributos.push_back(std::make_unique<T::associativeEntity>());
  atributos[0]->key() = "color";
  atributos[0]->value() = BuscaIDLista(Texto(linha, "DESCOR"));
  dados->Setadditional_attributes(std::move(atributos));
  return dados;
}

// Sends the request in attribute set "4" and returns the id the server reports for the new
// product. The payload is moved into the request, and exceptions are left to the caller.
int TMagento::CriaProduto(const std::string& tipo, const std::string& sku,
                          std::unique_ptr<Dados> dados) {
  T::catalogProductCreateRequestParam criacao;
  criacao.sessionId() = FSessionID;
  criacao.type_() = tipo;
  criacao.set_() = "4";
  criacao.sku() = sku;
  criacao.productData() = std::move(dados);
  return FServer->catalogProductCreate(criacao)->result();
}

// Returns the store's result flag. EnviaLinha treats false as a refusal, while EnviaConfiguravel
// ignores it.
bool TMagento::AlteraProduto(const std::string& id, std::unique_ptr<Dados> dados) {
  T::catalogProductUpdateRequestParam alteracao;
  alteracao.sessionId() = FSessionID;
  alteracao.productId() = id;
  alteracao.productData() = std::move(dados);
  return FServer->catalogProductUpdate(alteracao)->result();
}

// DadosProduto fills FCDSProdutos, and its rows are walked in groups of equal CODIGO. Each row is
// sent as a simple product, and then the group's configurable product is sent if any row went
// through. For example, quantities 2, 3.5 and null for code 100 give a total of 5.5 and a
// configurable stock of 5.
bool TMagento::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos", "I");
  DadosProduto();
  data::ClientDataSet& produtos = *FCDSProdutos;
  if (produtos.Active() && !produtos.IsEmpty()) {
    RegistraLog("Inicia a exportação dos produtos", "I");
    // The rows of a code together, so each configurable product is sent once.
    produtos.SetIndexFieldNames("CODIGO;COR;TAM");
    produtos.First();
    while (!produtos.Eof()) {
      const std::string codigo = Texto(produtos, "CODIGO");
      double total = 0;
      bool enviado = false;
      // The inner loop moves the cursor, and the outer loop never calls Next. Each group therefore
      // ends on the first row of the next code.
      for (; !produtos.Eof() && Texto(produtos, "CODIGO") == codigo; produtos.Next()) {
        total += NumeroDe(produtos, "QUANTIDADE");
        EnviaLinha(produtos, enviado);
      }
      // A group whose rows were all unchanged, refused or failed does not resend its configurable
      // product.
      if (enviado) EnviaConfiguravel(codigo, total);
    }
  }
  RegistraLog("Término da exportação dos produtos", "I");
  return true;
}

// Sets enviado only when the store accepted a create or an update of this row. It never resets the
// flag, so one success in a group is enough.
void TMagento::EnviaLinha(data::ClientDataSet& linha, bool& enviado) {
  const std::string codigo = Texto(linha, "CODIGO"), cor = Texto(linha, "COR"),
                    tam = Texto(linha, "TAM");
  // Each size is a simple product of its own.
  const std::string sku = codigo + "-" + cor + "-" + tam;
  try {
    const std::string md5 = MD5Registro(linha, "P", FComunicacao);
    const std::optional<std::string> id = BuscaIDProduto(sku);
    const Criacao registro{sku, kEventoProduto, "O produto " + sku};
    if (!id) {
      if (CriaLinha(linha, registro, md5)) enviado = true;
      return;
    }
    // A row whose stored MD5 equals the fresh hash is skipped without any call to the store.
    if (Texto(linha, "MD5") == md5) return;
    // The id is written into the dataset so the cloned cursor in EnviaConfiguravel sees this
    // child.
    linha.Edit();
    linha.FieldByName("PRODUCT_ID").SetAsString(*id);
    linha.Post();
    try {
      if (!AlteraProduto(*id, DadosSimples(linha))) {
        Recusa("Não foi possível alterar o produto " + sku + ". A loja recusou.", sku,
               kEventoProduto);
        return;
      }
      RegistraLog("Produto alterado " + sku, "I");
    } catch (const std::exception& e) {
      RecusaSoap("Não foi possível alterar o produto " + sku + ". Exceção ", e, sku,
                 kEventoProduto);
      return;
    }
    // Set before the ERP write below, so a failure to store the id or MD5 still counts the row as
    // sent.
    enviado = true;
    try {
      // Only the MD5 is stored here; the id slot is left empty.
      GravaIDMD5Item({codigo, cor, tam, std::nullopt, md5});
      RegistraLog("Gravado o ID / MD5 do PA_ITEN " + sku, "I");
      // Listed by the store after an earlier create of unknown outcome.
      CriacaoAssentada(registro);
    } catch (const db::DatabaseError& e) {
      RegistraLog("Erro na Gravação do ID / MD5 da PA_ITEN (" + sku + "): " + e.what(), "E");
    } catch (const std::exception& e) {
      RegistraLog(std::string("Erro no Processo do ID / MD5 da PA_ITEN ") + e.what(), "E");
    }
  } catch (const std::exception& e) {
    RegistraLog(
        "Não foi possível integrar o produto " + codigo + " - " + cor + ". Exceção " + Mensagem(e),
        "E");
  }
}

// Not listed by the store: created, or, after an earlier create of unknown outcome, found by
// its SKU and linked (its data then goes with the next pass's update). The mark of the
// create goes once its id is in the ERP. True when the store holds the product.
bool TMagento::CriaLinha(data::ClientDataSet& linha, const Criacao& registro,
                         const std::string& md5) {
  const std::string& sku = registro.chave;
  // Built before CriaSoap and moved only inside the create callback, so the payload is consumed
  // only if a create is attempted.
  auto dados = DadosSimples(linha);
  std::string id;
  // Three callbacks go to CriaSoap. One creates and takes the new id, one reports a refusal, and
  // one looks the SKU up, fills id and says whether it was found. The throwing ProcuraProduto is
  // used so that a failed lookup is not mistaken for "absent".
  const Envio envio = CriaSoap(
      registro, [&] { id = std::to_string(CriaProduto("simple", sku, std::move(dados))); },
      [&](const std::exception& e) {
        RecusaSoap("Não foi possível incluir o produto " + sku + ". Exceção ", e, sku,
                   kEventoProduto);
      },
      [&] {
        const std::optional<std::string> achado = ProcuraProduto(sku);
        if (achado) id = *achado;
        return achado.has_value();
      });
  // Retido means the store holds nothing usable for now: no id is written and enviado stays
  // unchanged.
  if (envio == Envio::Retido) return false;
  linha.Edit();
  linha.FieldByName("PRODUCT_ID").SetAsString(id);
  linha.Post();
  if (envio == Envio::Criado) RegistraLog("Produto incluir " + sku, "I");
  // The MD5 goes with the id only for a real create. A product only linked by lookup is stored
  // with an empty MD5.
  GravaCriacao(registro, [&] {
    GravaIDMD5Item({Texto(linha, "CODIGO"), Texto(linha, "COR"), Texto(linha, "TAM"), id,
                    envio == Envio::Criado ? md5 : ""});
    RegistraLog("Gravado o ID / MD5 do PA_ITEN " + sku, "I");
  });
  return true;
}

// Works on a clone of FCDSProdutos so that the caller's cursor stays where it is. It relies on the
// PRODUCT_IDs that EnviaLinha and CriaLinha have just written into the shared data.
void TMagento::EnviaConfiguravel(const std::string& codigo, double total) {
  data::ClientDataSet linhas;
  linhas.CloneCursor(*FCDSProdutos);
  linhas.SetIndexFieldNames("CODIGO;COR;TAM");
  // No row with this code means nothing is sent.
  if (!linhas.Locate("CODIGO", data::Value(codigo))) return;
  // The configurable product's SKU is the bare code. A failed lookup counts as absent, which leads
  // to a create.
  const std::optional<std::string> id = BuscaIDProduto(codigo);
  auto dados = std::make_unique<Dados>();
  // Name, price and weight come from the first row of the code in CODIGO;COR;TAM order.
  const std::string descricao = Texto(linhas, "DESCRICAO");
  dados->Setname_(descricao + " (" + codigo + ")");
  dados->Setdescription(descricao);
  dados->Setshort_description(descricao);
  dados->Setprice(Numero(NumeroDe(linhas, "PRECO_00")));
  dados->Setvisibility("4");
  dados->Setweight(Numero(NumeroDe(linhas, "PESO")));
  dados->Setstatus("1");
  dados->Settax_class_id("1");
  T::dadosProdutosConfigurados filhos;
  std::set<std::string> listados;
  for (; !linhas.Eof() && Texto(linhas, "CODIGO") == codigo; linhas.Next()) {
    const std::string filho = Texto(linhas, "PRODUCT_ID");
    // Rows without an id that IdInteiro accepts are left out, and repeated ids are listed once.
    if (IdInteiro(filho) < 0 || !listados.insert(filho).second) continue;
    filhos.push_back(std::make_unique<T::dadoProdutoConfigurado>());
    filhos.back()->Setproduto_id(filho);
  }
  // When no child has an id, the field is left unset rather than sent empty.
  if (!filhos.empty()) dados->Setconfigurable_products_data(std::move(filhos));
  T::dadosAtributosConfigurados atributos;
  auto cor = std::make_unique<T::dadoAtributoConfigurado>();
  // Colour is the only configurable attribute. It is the same FCorAtributo that EnviaCores adds
  // options to.
  cor->Setattribute_id(FCorAtributo);
  cor->Setattribute_code("color");
  cor->Setfrontend_label("Cor");
  T::dadoAtributoConfiguradoValores valores;
  valores.push_back(std::make_unique<T::dadoAtributoConfiguradoValor>());
  valores[0]->Setattribute_id(FCorAtributo);
  valores[0]->Setlabel_("Cor");
  cor->Setvalues(std::move(valores));
  atributos.push_back(std::move(cor));
  dados->Setconfigurable_attributes_data(std::move(atributos));
  // Truncation drops the fraction: 5.9 gives qty "5". A total below 1, such as 0.5, truncates to
  // 0, which Estoque sends as "0" and out of stock.
  const double inteiro = std::trunc(total);
  auto estoque = Estoque(inteiro, std::to_string(static_cast<long long>(inteiro)));
  dados->Setstock_data(std::move(estoque));
  // Failures are reported under the bare code through RecusaSoap. The update's result flag is not
  // checked.
  if (id) {
    try {
      AlteraProduto(*id, std::move(dados));
      RegistraLog("Produto alterado " + codigo, "I");
    } catch (const std::exception& e) {
      RecusaSoap("Não foi possível alterar o produto configurável " + codigo + ". Exceção ", e,
                 codigo, kEventoProduto);
    }
  } else {
    try {
      CriaProduto("configurable", codigo, std::move(dados));
      RegistraLog("Produto inserido " + codigo, "I");
    } catch (const std::exception& e) {
      RecusaSoap("Não foi possível incluir o produto configurável " + codigo + ". Exceção ", e,
                 codigo, kEventoProduto);
    }
  }
}

// A value from net::OAuth1Nonce(16) is set as the password, and only on the create path. Updates
// send none.
std::string TMagento::SenhaCliente() {
  return net::OAuth1Nonce(16);
}

// A refused customer: reported once while it stands, and kept among those sent next pass.
void TMagento::RecusaCliente(const std::string& prefixo, const std::exception& e,
                             const data::DataSet& cliente) {
  const std::string cnpj = Texto(cliente, "CNPJ");
  // The refusal is keyed by CNPJ, or by EMAIL when CNPJ is empty.
  RecusaSoap(prefixo, e, cnpj.empty() ? Texto(cliente, "EMAIL") : cnpj, "Envio de Clientes");
  MantemNaJanela(cliente.FieldByName("DATA_CAD").AsDateTime());
}

// Each customer is searched by taxvat equal to its CNPJ. A match is updated, and otherwise the
// customer is created with a generated password. Refusals of a single update or create are handled
// per customer. Any other failure, including DadosClientes or the search itself, ends the whole
// run and returns false.
bool TMagento::EnviaClientes() {
  RegistraLog("Inicia envia clientes", "I");
  try {
    data::ClientDataSet clientes;
    DadosClientes(clientes);
    if (clientes.Active())
      for (clientes.First(); !clientes.Eof(); clientes.Next()) {
        const std::string nome = Texto(clientes, "NOME"), cnpj = Texto(clientes, "CNPJ");
        auto dados = std::make_unique<T::customerCustomerEntityToCreate>();
        dados->Setemail(Texto(clientes, "EMAIL"));
        std::string primeiro = nome, ultimo = "-";
        // With TIPO "1" the name splits at the first blank: "Maria da Silva" gives first name
        // "Maria" and last name "da Silva". A single word "Maria" gives first name "" and last
        // name "Maria". Other types keep the whole name as the first name and "-" as the last.
        if (Texto(clientes, "TIPO") == "1") {
          const std::size_t branco = nome.find(' ');
          primeiro = branco == std::string::npos ? "" : nome.substr(0, branco);
          ultimo = branco == std::string::npos ? nome : nome.substr(branco + 1);
        }
        dados->Setfirstname(primeiro);
        dados->Setlastname(ultimo);
        dados->Settaxvat(cnpj);
        T::customerCustomerListRequestParam busca;
        busca.sessionId() = FSessionID;
        busca.filters() = plataformas::FiltroSoap<T::filters>({{"taxvat", "EQ", cnpj}});
        // Outside the per-customer try, so a failed search stops the remaining customers too.
        auto achados = FServer->customerCustomerList(busca);
        const std::string quem = nome + " CNPJ " + cnpj;
        if (!achados->result().empty()) {
          try {
            T::customerCustomerUpdateRequestParam alteracao;
            alteracao.sessionId() = FSessionID;
            // With several matches, the last one listed is updated.
            alteracao.customerId() = achados->result().back()->customer_id();
            alteracao.customerData() = std::move(dados);
            FServer->customerCustomerUpdate(alteracao);
            RegistraLog("Cliente alterado " + quem, "I");
          } catch (const std::exception& e) {
            RecusaCliente("Não foi possível alterar o cliente " + quem + ". Exceção ", e, clientes);
          }
          // Skips the create, whether or not the update succeeded.
          continue;
        }
        try {
          dados->Setpassword(SenhaCliente());
          T::customerCustomerCreateRequestParam criacao;
          criacao.sessionId() = FSessionID;
          criacao.customerData() = std::move(dados);
          FServer->customerCustomerCreate(criacao);
          RegistraLog("Cliente inserido " + quem, "I");
        } catch (const std::exception& e) {
          RecusaCliente("Não foi possível incluir o cliente " + quem + ". Exceção ", e, clientes);
        }
      }
  } catch (const std::exception& e) {
    FalhaSoap("Não foi possível fazer o envio dos clientes. Exceção ", e);
    RegistraLog("Fim do envia clientes", "I");
    return false;
  }
  RegistraLog("Fim do envia clientes", "I");
  return true;
}

// Uploads only when the product has no media yet, so an existing picture is never replaced. A
// failed listing is logged and nothing is uploaded. No result is returned, so the caller cannot
// tell whether the upload happened.
void TMagento::EnviaImagem(const std::string& psArquivo64, const std::string& psCodigo,
                           const std::string& psIdSite, const std::string& psDescricao) {
  try {
    T::catalogProductAttributeMediaListRequestParam lista;
    lista.sessionId() = FSessionID;
    lista.productId() = psIdSite;
    if (!FServer->catalogProductAttributeMediaList(lista)->result().empty()) return;
  } catch (const std::exception& e) {
    FalhaSoap("Não foi possível abrir a consulta das imagens do produto " + psCodigo + ".Exceção ",
              e);
    return;
  }
  try {
    T::catalogProductAttributeMediaCreateRequestParam criacao;
    criacao.sessionId() = FSessionID;
    criacao.productId() = psIdSite;
    criacao.data() = std::make_unique<T::catalogProductAttributeMediaCreateEntity>();
    auto arquivo = std::make_unique<T::catalogProductImageFileEntity>();
    // The base64 content goes as a JPEG named after the site id. It is set as thumbnail, small
    // image and main image at position 1.
    arquivo->content() = psArquivo64;
    arquivo->mime() = "image/jpeg";
    arquivo->Setname_(psIdSite);
    criacao.data()->Setfile_(std::move(arquivo));
    criacao.data()->Setlabel_(psDescricao);
    criacao.data()->Settypes({"thumbnail", "small_image", "image"});
    criacao.data()->Setexclude("0");
    criacao.data()->Setposition("1");
    FServer->catalogProductAttributeMediaCreate(criacao);
  } catch (const std::exception& e) {
    FalhaSoap("Não foi possível enviar a imagem do produto " + psCodigo + ". Exceção ", e);
  }
}
