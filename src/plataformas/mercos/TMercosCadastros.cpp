// The ERP's categories, customers, payment conditions and payment forms that the platform
// does not know yet (ID_ECOM empty), created there and their ids stored.
#include <exception>
#include <set>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/mercos/TMercos.h"
#include "rtl/Strings.h"

using plataformas::Falha;
using plataformas::SessaoRest;

// What differs between the categories, payment conditions and payment forms.
struct TMercos::Cadastro {
  // Member function that writes this kind's SELECT into the fresh query before it is opened.
  void (TMercos::*consulta)(db::TJovQuery&) const;
  const char* inicio;
  const char* abertura;  // the statement failed to open
  // Path of the POST that creates one record.
  const char* caminho;
  // Column whose value is the key the id is written back under and the suffix of the dump name.
  const char* campoCodigo;
  // When set, the code is reread as an integer, so a CODCOND holding 7 becomes "7".
  bool codigoInteiro;
  const char* tabela;      // where the id goes
  const char* campoChave;  // and by which column
  const char* gravado;     // "Gravado o ID da ... " + description + gravadoFim
  const char* gravadoFim;
  const char* falhaLinha;  // + description + " para API."
  // Event name of failures, and with the description the key of the created-without-id mark.
  const char* evento;
  const char* descricao;  // of the failed event
  const char* dump;       // + code
  // Appended to the number of records created in the pass.
  const char* contagem;
  // Logged at the end whether or not the query opened.
  const char* fim;
};

namespace {

// Every value the customers and these lists send or write back is read as text through this.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

}  // namespace

// Only a failure to build or open the query returns false and then no request is made; a row
// refused by the platform is reported by Cria and the step still returns true, as the refused
// payment form in the tests shows.
bool TMercos::EnviaCadastros(const Cadastro& c) {
  RegistraLog(c.inicio, "I");
  bool resposta = true;
  auto query = NovaQuery();
  try {
    (this->*c.consulta)(*query);
    query->Open();
  } catch (const std::exception& e) {
    RegistraLog(std::string(c.abertura) + e.what(), "E");
    resposta = false;
  }
  if (resposta) {
    SessaoRest sessao(Rest());
    int enviados = 0;
    // All rows share one session; each row is sent by EnviaCadastro, which raises the count only
    // for records stored with their id.
    for (query->First(); !query->Eof(); query->Next()) EnviaCadastro(sessao, c, *query, enviados);
    // Nothing is logged when no record was created.
    if (enviados > 0) RegistraLog(std::to_string(enviados) + c.contagem, "I");
  }
  RegistraLog(c.fim, "I");
  return resposta;
}

void TMercos::EnviaCadastro(SessaoRest& sessao, const Cadastro& c, db::TJovQuery& linha,
                            int& enviados) {
  // The description is both the name sent and the key of the creation mark.
  const std::string descricao = Campo(linha, "DESCRICAO");
  // The code is used only for the dump name and as the key the id is written under.
  std::string codigo = Campo(linha, c.campoCodigo);
  if (c.codigoInteiro) codigo = std::to_string(linha.FieldByName(c.campoCodigo).AsInteger());
  const Criacao registro{descricao, c.evento, descricao};
  // A record marked earlier as created without an id is skipped, so a later pass does not create
  // it a second time (the tests expect "Boleto já foi criado na API sem ID").
  if (CriadoSemIdAntes(descricao, c.evento, descricao)) return;
  // retornoBruto makes the event carry the platform's reply as it came, e.g. "Retorno: {\"erros\":
  // [{\"mensagem\": \"Duplicada\"}]}".
  const Falha falha{.chave = descricao,
                    .evento = c.evento,
                    .log = c.falhaLinha + descricao + " para API.",
                    .descricao = c.descricao,
                    .dump = c.dump + codigo,
                    .retornoBruto = true};
  // The body holds the name alone.
  net::Json corpo;
  corpo["nome"] = descricao;
  // Only a 201 is accepted; any other result returns without counting, and the row stays without
  // an id for the next pass.
  if (Cria(sessao, net::HttpMethod::Post, c.caminho, &corpo, {201}, falha, registro) !=
      Resultado::Aceito)
    return;
  const std::string id = IdCriado(sessao);
  // An empty id is never written: the record is marked created without an id and is not counted.
  if (id.empty()) return CriadoSemId(descricao, c.evento, descricao);
  ++enviados;
  // The id is written to the kind's table by its key column, then the line is logged.
  GravaCriacao(registro, [&] {
    GravaIdEcom(c.tabela, c.campoChave, codigo, id);
    RegistraLog(c.gravado + descricao + c.gravadoFim, "I");
  });
}

// Conditions with CODCOND 0 or below are never sent; only those without an ID_ECOM (empty or NULL)
// are listed.
void TMercos::MontaSQLCondicoes(db::TJovQuery& query) const {
  query.SQL().Add("SELECT COND.CODCOND, COND.DESCRICAO, COND.ID_ECOM ");
  query.SQL().Add("FROM " + DBLocal("CONDICAO") + " COND ");
  query.SQL().Add("WHERE COND.CODCOND > 0");
  query.SQL().Add("AND ((COND.ID_ECOM = '') OR (COND.ID_ECOM IS NULL))");
}

// Forms with an empty code are left out.
void TMercos::MontaSQLFormas(db::TJovQuery& query) const {
  query.SQL().Add("SELECT FORMAPAG.CODIGO, FORMAPAG.DESCRICAO, FORMAPAG.ID_ECOM ");
  query.SQL().Add("FROM " + DBLocal("TABSIT") + " FORMAPAG ");
  query.SQL().Add("WHERE FORMAPAG.CODIGO <> ''");
  query.SQL().Add("AND ((FORMAPAG.ID_ECOM = '') OR (FORMAPAG.ID_ECOM IS NULL))");
}

// A group is listed only when a product of it has both a price row and an item row that the export
// rules admit; the LEFT JOIN's unmatched rows are dropped by the non-empty code test below.
void TMercos::MontaSQLCategorias(db::TJovQuery& query) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto& sql = query.SQL();
  sql.Add("SELECT DISTINCT GRUPO_PROD.CODIGO, GRUPO_PROD.DESCRICAO, GRUPO_PROD.ID_ECOM ");
  sql.Add("FROM " + DBLocal("TABPRECO") + " TP ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TP.CODIGO = PRODUTO.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("GRUPO_PA") +
          " GRUPO_PROD ON (PRODUTO.GRUPO = GRUPO_PROD.CODIGO)");
  // Neither the product's state nor the collections count here.
  exportaveis.Condicao(sql, {.preco = "TP", .item = "PA", .produto = ""}, false);
  sql.Add("AND GRUPO_PROD.CODIGO <> ''");
  sql.Add("AND ((GRUPO_PROD.ID_ECOM = '') OR (GRUPO_PROD.ID_ECOM IS NULL))");
  // Called on the finished statement, on the same query the export rules were written into.
  exportaveis.Liga(query);
}

bool TMercos::EnviaCategorias() {
  // Positional initialisation: the sixteen values follow the field order of Cadastro, so
  // reordering its fields would shift these texts into the wrong roles; static, so it is built
  // once.
  static const Cadastro c{
      &TMercos::MontaSQLCategorias,
      "Inicio do envio de categorias novas para API",
      "Não foi possível fazer a abertura da exportação das categorias. Exceção ",
      "/categorias",
      "CODIGO",
      false,
      "GRUPO_PA",
      "CODIGO",
      "Gravado o ID da categoria ",
      " na tabela GRUPO_PA",
      "Não foi possível enviar a categoria ",
      "Envio de Categorias",
      "Nao foi possivel enviar a categoria para API.",
      "EnviaCategorias_",
      " categorias novas enviadas com sucesso para API.",
      "Fim do envio das categorias novas para API"};
  return EnviaCadastros(c);
}

bool TMercos::EnviaCondicoesPagamentos() {
  // The only kind with an integer code: its id goes to CONDICAO by CODCOND.
  static const Cadastro c{
      &TMercos::MontaSQLCondicoes,
      "Inicio do envio das condições de pagamentos para API",
      "Não foi possível fazer a abertura da exportação das condições de pagamentos. Exceção ",
      "/condicoes_pagamento",
      "CODCOND",
      true,
      "CONDICAO",
      "CODCOND",
      "Gravado o ID da Condição de Pagamento ",
      " na tabela CONDICAO.",
      "Não foi possível enviar a condição de pagamento ",
      "Envio de CondicaoPagamento",
      "Nao foi possivel enviar a condicao de pagamento para API.",
      "EnviaCondicaoPagamento_",
      " condições de pagamentos novas enviadas com sucesso para API.",
      "Fim do envio das condições de pagamento para API"};
  return EnviaCadastros(c);
}

bool TMercos::EnviaFormasPagamentos() {
  // The id goes to TABSIT by CODIGO.
  static const Cadastro c{
      &TMercos::MontaSQLFormas,
      "Inicio do envio das formas de pagamentos para API",
      "Não foi possível fazer a abertura da exportação das formas de pagamentos. Exceção ",
      "/formas_pagamento",
      "CODIGO",
      false,
      "TABSIT",
      "CODIGO",
      "Gravado o ID da Forma de Pagamento ",
      " na tabela TABSIT.",
      "Não foi possível enviar a forma de pagamento ",
      "Envio de FormaPagamento",
      "Nao foi possivel enviar a forma de pagamento para API.",
      "EnviaFormaPagamento_",
      " formas de pagamentos novas enviadas com sucesso para API.",
      "Fim do envio das formas de pagamentos para API"};
  return EnviaCadastros(c);
}

// ---- Customers ----

namespace {

// One object per address of EMAIL split at ";" (parts as they stand); a text without ";"
// is one object, also when empty.
net::Json Emails(const std::string& email) {
  // Example: "a@x;b@x;" gives "a@x" then "b@x" and stops because the trimmed rest is empty; ";a"
  // gives an empty address then "a"; "a; ;b" keeps " " as a middle address.
  net::Json lista = net::Json::array();
  if (email.find(';') == std::string::npos) {
    lista.push_back({{"email", email}});
    return lista;
  }
  std::string resto = email;
  while (!rtl::Trim(resto).empty()) {
    const auto pos = resto.find(';');
    lista.push_back({{"email", resto.substr(0, pos)}});
    resto = pos == std::string::npos ? "" : resto.substr(pos + 1);
  }
  return lista;
}

// One address object from the six named columns, each sent as its text.
net::Json Endereco(const data::DataSet& q, const char* cep, const char* endereco,
                   const char* numero, const char* bairro, const char* cidade, const char* estado) {
  net::Json e;
  e["cep"] = Campo(q, cep);
  e["endereco"] = Campo(q, endereco);
  e["numero"] = Campo(q, numero);
  e["bairro"] = Campo(q, bairro);
  e["cidade"] = Campo(q, cidade);
  e["estado"] = Campo(q, estado);
  return e;
}

net::Json CorpoCliente(const data::DataSet& q) {
  // Digits only: "11.444.777/0001-61" becomes "11444777000161".
  const std::string documento = integracao::SoNumeros(Campo(q, "CNPJ"));
  net::Json c;
  c["cnpj"] = documento;
  c["razao_social"] = Campo(q, "NOME");
  c["nome_fantasia"] = Campo(q, "FANTASIA");
  c["inscricao_estadual"] = Campo(q, "INSCRICAO");
  c["suframa"] = Campo(q, "SUFRAMA");
  c["rua"] = Campo(q, "ENDERECO");
  c["numero"] = Campo(q, "NUM_END");
  c["complemento"] = Campo(q, "COMPLEMENTO");
  c["bairro"] = Campo(q, "BAIRRO");
  c["cep"] = Campo(q, "CEP");
  c["cidade"] = Campo(q, "NOME_CID");
  c["estado"] = Campo(q, "COD_EST");
  c["observacao"] = Campo(q, "OBS");
  // Fourteen digits make a company ("J"); any other length, empty included, is sent as a person
  // ("F").
  c["tipo"] = documento.size() == 14 ? "J" : "F";
  c["emails"] = Emails(Campo(q, "EMAIL"));
  // One phone object is always sent, even when TELEFONE is empty.
  c["telefones"] = net::Json::array({{{"numero", Campo(q, "TELEFONE")}}});
  // Always two extra addresses, delivery first and billing second, even when their columns are
  // empty.
  c["enderecos_adicionais"] = net::Json::array(
      {Endereco(q, "CEP_ENT", "END_ENT", "NUM_ENT", "BAIRRO_ENT", "NOME_CID_ENT", "COD_EST_ENT"),
       Endereco(q, "CEP_COB", "END_COB", "NUM_COB", "BAIRRO_COB", "NOME_CID_COB", "COD_EST_COB")});
  return c;
}

}  // namespace

bool TMercos::EnviaClientes() {
  RegistraLog("Inicia o envio de clientes para API", "I");
  try {
    auto query = NovaQuery();
    auto& sql = query->SQL();
    sql.Add(
        "SELECT CLIENTE.CNPJ, CLIENTE.CODCLI, CLIENTE.NOME, CLIENTE.FANTASIA, CLIENTE.INSCRICAO, "
        "CLIENTE.ATIVO, ");
    sql.Add(
        "CLIENTE.TELEFONE, CLIENTE.FAX, CLIENTE.SIT_CLI, CLIENTE.TIPO_ENTIDADE, CLIENTE.CEP_ENT, "
        "CIDADE_ENT.NOME_CID AS NOME_CID_ENT, ");
    sql.Add(
        "CIDADE_ENT.COD_EST AS COD_EST_ENT, PAIS_ENT.NOME_PAIS, CLIENTE.END_ENT, "
        "CLIENTE.BAIRRO_ENT, ");
    sql.Add(
        "CLIENTE.NUM_ENT, CLIENTE.DT_NASC, CLIENTE.EMAIL, CLIENTE.TIPO, CLIENTE.SEXO, "
        "CLIENTE.SUFRAMA, ");
    sql.Add(
        "CLIENTE.ENDERECO, CLIENTE.NUM_END, CLIENTE.COMPLEMENTO, CLIENTE.BAIRRO, CLIENTE.CEP, "
        "CIDADE.NOME_CID AS NOME_CID, ");
    sql.Add(
        "CIDADE.COD_EST AS COD_EST, CIDADE_COB.NOME_CID AS NOME_CID_COB, CIDADE_COB.COD_EST AS "
        "COD_EST_COB, ");
    sql.Add(
        "CLIENTE.OBS, CLIENTE.END_COB, CLIENTE.CEP_COB, CLIENTE.NUM_COB, CLIENTE.BAIRRO_COB, "
        "CLIENTE.ID_ECOM ");
    sql.Add("FROM " + DBLocal("ENTIDADE") + " CLIENTE ");
    sql.Add("LEFT JOIN " + DBLocal("CADCEP") + " CADCEP ON (CLIENTE.CEP = CADCEP.CEP)");
    sql.Add("LEFT JOIN " + DBLocal("CADCEP") + " CADCEP_ENT ON (CLIENTE.CEP_ENT = CADCEP_ENT.CEP)");
    sql.Add("LEFT JOIN " + DBLocal("CADCEP") + " CADCEP_COB ON (CLIENTE.CEP_COB = CADCEP_COB.CEP)");
    sql.Add("LEFT JOIN " + DBLocal("CIDADE") + " CIDADE ON (CADCEP.COD_CID = CIDADE.COD_CID)");
    sql.Add("LEFT JOIN " + DBLocal("CIDADE") +
            " CIDADE_ENT ON (CADCEP_ENT.COD_CID = CIDADE_ENT.COD_CID)");
    sql.Add("LEFT JOIN " + DBLocal("CIDADE") +
            " CIDADE_COB ON (CADCEP_COB.COD_CID = CIDADE_COB.COD_CID)");
    sql.Add("LEFT JOIN " + DBLocal("PAIS") + " PAIS_ENT ON (CLIENTE.COD_PAIS = PAIS_ENT.COD_PAIS)");
    sql.Add("WHERE CLIENTE.ATIVO = 'S'");
    sql.Add("AND ((CLIENTE.TIPO_ENTIDADE = 'C') OR (CLIENTE.TIPO_ENTIDADE = 'CF'))");
    sql.Add("AND ((CLIENTE.ID_ECOM = '') OR (CLIENTE.ID_ECOM IS NULL))");
    // An optional situation filter: only rows whose SIT_CLI equals the trimmed TipoCliente setting
    // are sent.
    if (!rtl::Trim(FTipoCliente).empty()) {
      sql.Add("AND CLIENTE.SIT_CLI = :SIT_CLI");
      query->ParamByName("SIT_CLI").SetAsString(rtl::Trim(FTipoCliente));
    }
    // The order makes the row with the lowest CODCLI the one sent for a document.
    sql.Add("ORDER BY CLIENTE.CODCLI");
    query->Open();
    SessaoRest sessao(Rest());
    // A document sent once in this pass is not sent again for another of its rows; a
    // customer without one is a record of its own.
    std::set<std::string> enviados;
    for (query->First(); !query->Eof(); query->Next()) {
      const std::string documento = integracao::SoNumeros(Campo(*query, "CNPJ"));
      // Rows without a document are never skipped here, since each stands for a different person.
      if (!documento.empty() && enviados.count(documento)) continue;
      // EnviaCliente also returns true for a record already marked as created without an id, so
      // the other rows of that document are skipped too.
      if (EnviaCliente(sessao, *query)) enviados.insert(documento);
    }
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer o envio dos clientes para API. Exceção ") + e.what(),
        "E");
    return false;
  }
  RegistraLog("Fim do envio de clientes para API", "I");
  return true;
}

// True when the platform created the customer. Its rows are those of its document, or
// its own row when it has none (customers without a document are different people).
bool TMercos::EnviaCliente(SessaoRest& sessao, const db::TJovQuery& linha) {
  const char* const evento = "Busca de Cliente";
  const std::string cnpj = Campo(linha, "CNPJ");
  const std::string nome = Campo(linha, "NOME");
  const std::string documento = integracao::SoNumeros(cnpj);
  const std::string codCli = Campo(linha, "CODCLI");
  const bool semDocumento = documento.empty();
  // The key is the document's digits, or "CODCLI " plus the code when there is none, so two
  // customers without a document never share a mark.
  const Criacao registro{
      semDocumento ? "CODCLI " + codCli : documento, evento,
      "O cliente " + nome + (semDocumento ? " código " + codCli : " CNPJ " + documento)};
  // Counts as sent, so the caller skips this document's other rows.
  if (CriadoSemIdAntes(registro.chave, evento, registro.nome)) return true;
  const Falha falha{
      .chave = registro.chave,
      .evento = evento,
      .log = "Não foi possível enviar o cliente " + nome + " CNPJ " + documento + " para API.",
      .descricao = "Nao foi possivel enviar o Cliente.",
      .dump = "EnviaCliente_" + nome};
  // The Falha for an exception differs only in its log text, which omits the document.
  Falha excecao = falha;
  excecao.log = "Não foi possível enviar o cliente " + nome + " para API.";
  const net::Json corpo = CorpoCliente(linha);
  // Only a 201 counts as created; anything else returns false and the document may be tried again
  // from a later row.
  if (Cria(sessao, net::HttpMethod::Post, "/clientes/", &corpo, {201}, falha, registro, &excecao) !=
      Resultado::Aceito)
    return false;
  const std::string id = IdCriado(sessao);
  // No id: the customer is marked and treated as sent, and no empty id is written.
  if (id.empty()) {
    CriadoSemId(registro.chave, evento, registro.nome);
    return true;
  }
  GravaCriacao(registro, [&] {
    // Written by CODCLI when there is no document, else by the CNPJ text as stored, not its
    // digits.
    if (semDocumento)
      GravaIdEcom("ENTIDADE", "CODCLI", codCli, id);
    else
      GravaIdEcom("ENTIDADE", "CNPJ", cnpj, id);  // every customer row of that document
    RegistraLog("Gravado o ID " + id + " do CLIENTE CNPJ (" + documento + ")", "I");
  });
  RegistraLog("Cliente " + nome + " enviado para API. CNPJ " + documento, "I");
  return true;
}
