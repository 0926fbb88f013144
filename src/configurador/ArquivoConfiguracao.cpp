// Loading "JovECommerce.INI" into the window and saving the window back into it. The file
// is read and written through rtl::IniFile, as the service reads it; saving changes only
// the keys the window edits, so every other section, key and comment stays as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimeEdit>
#include <algorithm>
#include <tuple>

#include "configurador/CamposPlataforma.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/PadroesINI.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace {

// Key names indexed by the ex* constants, so their order must match those indexes. Load, defaults
// and save all go through this one table, keeping each checkbox tied to the same key.
const char* const kChavesExporta[exQuantidade] = {
    "Produtos",     "Materiais",     "Cores/Tamanhos", "Clientes",   "AlteraDescricaoProdutos",
    "Rastreamento", "TabelasPrecos", "OBSProduto",     "Categorias", "MVA",
    "MarcaProduto", "SalvarExcecao", "CondicaoPag",    "FormaPag"};

// Every edit value is written trimmed, so blanks around a value never reach the file or the
// comparison with the loaded values.
std::string Texto(const QLineEdit* e) {
  return rtl::Trim(e->text().toStdString());
}
std::string SN(const QCheckBox* c) {
  return c->isChecked() ? "S" : "N";
}
// Tells whether a platform index is one of the listed ones; the platform-specific keys below are
// chosen this way.
bool Em(int p, std::initializer_list<int> lista) {
  for (int v : lista)
    if (v == p) return true;
  return false;
}
// Keeps the text before the first '|': "A|B" gives "A", and text with no bar is returned whole.
std::string AntesDaBarra(const QString& s) {
  return s.section('|', 0, 0).toStdString();
}

}  // namespace

// Used when the file does not exist: it clears the window and sets every checkbox and edit that
// has a service default to that default.
void TfmConfiguraEC::ValoresIniciais() {
  cbComunicacoes->setCurrentIndex(0);
  edtDataInicial->SetDate(integracao::DataInicialPadrao());
  for (QLineEdit* e : {EdtEndereco, EdtUsuario, EdtSenha, edtVencBoleto, edtTipoCliente, edtPorta,
                       edtCodAut, edtToken, edtCampoSelecionado, edtValorPadrao})
    e->clear();
  edtStatusPed->clear();
  edtStatusPed->setEditText("");
  for (QTableWidget* g : {sgCampos, sgSelecionados, sgDepositos, sgDepositosSel, sgTabelas,
                          sgTabelasSel, sgColecoes, sgColecoesSel}) {
    g->clearContents();
    // One empty row is kept in each grid instead of none.
    g->setRowCount(1);
  }
  FbAgenda = false;
  cbReinicia->setChecked(false);
  edtHoraReinicio->setTime(QTime(0, 1));
  // The defaults the service assumes for a key the file lacks.
  auto sim = [](const char* secao, const char* chave) {
    return integracao::PadraoINIDe(secao, chave) == "S";
  };
  cbPrecosSite->setChecked(sim("Importa", "PrecosSite"));
  cbDescontoSite->setChecked(sim("Importa", "DescontoSite"));
  cbAlteraClientes->setChecked(sim("Importa", "AlteraClientes"));
  for (int c = 0; c < exQuantidade; ++c)
    cbExporta[c]->setChecked(sim("Exporta", kChavesExporta[c]));
  cbCertSSL->setChecked(sim("Site", "CertSSL"));
  const std::tuple<QLineEdit*, const char*, const char*> campos[] = {
      {edtTempo, "Site", "Tempo"},
      {edtCor, "Atributo", "Cor"},
      {edtTamanho, "Atributo", "Tamanho"},
      {edtGrupoCliente, "Atributo", "GrupoCliente"},
      {edtProxyEndereco, "Proxy", "Endereco"},
      {edtProxyPorta, "Proxy", "Porta"}};
  for (const auto& [campo, secao, chave] : campos)
    campo->setText(QString::fromStdString(integracao::PadraoINIDe(secao, chave)));
}

void TfmConfiguraEC::CarregaConfiguracao() {
  // Cleared first, so a failed read leaves Grava refusing to write over a file the window never
  // showed.
  FCarregado = false;
  for (bool& carregada : FGradeCarregada) carregada = false;
  FArquivoINI = integracao::ArquivoConfiguracaoINI();
  rtl::IniFile ini(FArquivoINI);
  // A file that exists but cannot be read is reported and nothing is loaded. Only a missing file
  // falls back to the defaults.
  if (!ini.Exists()) {
    if (rtl::FileExists(FArquivoINI)) {
      Mensagem("Não foi possível ler o arquivo " + QString::fromStdString(FArquivoINI) + ": " +
               QString::fromStdString(ini.ReadError()));
      return;
    }
    ValoresIniciais();
  } else {
    CarregaValores(ini);
  }
  cbReinicia->setChecked(FbAgenda);
  // The loaded time is recorded before any edit, so a later change of the restart hour can be
  // compared with it.
  FsHoraInicio = edtHoraReinicio->time().toString("HH:mm").toStdString();
  // Snapshot of what the window would write right after loading; MudancasEditadas compares against
  // it to find what the user changed.
  FMudancasCarregadas = MudancasGravacao();
  FCarregado = true;
}

void TfmConfiguraEC::CarregaValores(const rtl::IniFile& ini) {
  // Both readers fall back to the service's own default for a missing key, so the window shows
  // what the service would use.
  auto texto = [&](const char* s, const char* k) {
    return QString::fromStdString(ini.ReadString(s, k, integracao::PadraoINIDe(s, k)));
  };
  auto sim = [&](const char* s, const char* k) {
    return ini.ReadSN(s, k, integracao::PadraoINIDe(s, k));
  };
  int opcao = ini.ReadInteger("Opcao", "Opcao", 0);
  // An out-of-range option leaves the combo with no selection (-1) instead of a wrong platform.
  cbComunicacoes->setCurrentIndex(opcao >= 0 && opcao < 22 ? opcao : -1);
  AjustaCamposPlataforma();
  // The platform is read after the combo is set and adjusted; it decides which platform-only keys
  // are loaded below.
  const int p = Plataforma();
  edtDataInicial->SetDate(
      rtl::StrToDateDef(ini.ReadString("Site", "Data", ""), integracao::DataInicialPadrao()));
  edtTempo->setText(texto("Site", "Tempo"));
  EdtEndereco->setText(texto("Site", "Endereco"));
  EdtUsuario->setText(texto("Site", "Usuario"));
  EdtSenha->setText(texto("Site", "Senha"));
  if (Em(p, {2, 8, 21})) edtPorta->setText(texto("Site", "Porta"));
  if (Em(p, {6, 9, 21})) {
    edtCodAut->setText(texto("Site", "CodAut"));
    edtToken->setText(texto("Site", "Token"));
    FTokenSegTray = ini.ReadString("Site", "TokenSeg", "");
    edtUsuarioNuvem->setText(texto("Site", "UsuarioNuvem"));
  }
  // The SSL flag is kept only for platform 7; for any other platform it loads unchecked whatever
  // the file says.
  cbCertSSL->setChecked(p == 7 && sim("Site", "CertSSL"));
  edtPastaProdutos->setText(texto("Site", "Imagens"));
  edtPastaCores->setText(texto("Site", "ImagensCores"));
  edtStatusPed->setEditText(texto("Site", "StatusPedido"));
  edtTipoCliente->setText(texto("Site", "TipoCliente"));

  cbPrecosSite->setChecked(sim("Importa", "PrecosSite"));
  cbDescontoSite->setChecked(sim("Importa", "DescontoSite"));
  cbAlteraClientes->setChecked(sim("Importa", "AlteraClientes"));
  edtVencBoleto->setText(texto("Importa", "VencBoleto"));
  int idPlataforma = ini.ReadInteger("Importa", "Plataforma", 0);
  cbIdPlataforma->setCurrentIndex(
      idPlataforma >= 0 && idPlataforma < cbIdPlataforma->count() ? idPlataforma : -1);
  // The company is matched by the code before '|' in each item. With several matches the last one
  // is selected, and with none the selection stays as it was.
  if (cbEmpresa->count() > 0) {
    QString empresa = QString::fromStdString(ini.ReadString("Importa", "Empresa", "_001"));
    for (int i = 0; i < cbEmpresa->count(); ++i)
      if (cbEmpresa->itemText(i).section('|', 0, 0) == empresa) cbEmpresa->setCurrentIndex(i);
  }
  for (int c = 0; c < exQuantidade; ++c)
    cbExporta[c]->setChecked(sim("Exporta", kChavesExporta[c]));

  // Taken before the grids load, from the item now selected; empty when there is no company list.
  FEmpresa = cbEmpresa->count() > 0 ? AntesDaBarra(cbEmpresa->currentText()) : "";
  CarregaTabelasPreco(ini.ReadString("Exporta", "Tabela", ""));
  CarregaDepositos(ini.ReadString("Exporta", "Deposito", ""));
  // Collections and material groups load only when their export checkbox is on.
  if (cbExporta[exProdutos]->isChecked()) CarregaColecoes(ini.ReadString("Exporta", "Colecao", ""));
  if (cbExporta[exMateriais]->isChecked())
    CarregaGruposMaterial(ini.ReadString("Exporta", "GrupoMaterial", ""));

  edtCor->setText(texto("Atributo", "Cor"));
  edtTamanho->setText(texto("Atributo", "Tamanho"));
  edtGrupoCliente->setText(texto("Atributo", "GrupoCliente"));
  FbAgenda = ini.ReadSN("Agenda", "Ativa", "N");
  QTime hora =
      QTime::fromString(QString::fromStdString(ini.ReadString("Agenda", "Hora", "00:01")), "HH:mm");
  // A missing or malformed hour falls back to 00:01.
  edtHoraReinicio->setTime(hora.isValid() ? hora : QTime(0, 1));
  edtProxyEndereco->setText(texto("Proxy", "Endereco"));
  edtProxyPorta->setText(texto("Proxy", "Porta"));

  FVarejoHost = ini.ReadString("OAuth", "VarejoOnlineEndereco", kVarejoHostPadrao);
  FVarejoClientId = ini.ReadString("OAuth", "VarejoOnlineClientID", kVarejoClientIdPadrao);
  FVarejoClientSecret =
      ini.ReadString("OAuth", "VarejoOnlineClientSecret", kVarejoClientSecretPadrao);
  FVarejoRedirect = ini.ReadString("OAuth", "VarejoOnlineRedirect", kVarejoRedirectPadrao);
  FNuvemHost = ini.ReadString("OAuth", "NuvemShopEndereco", kNuvemHostPadrao);

  LeDadosPadrao(ini.Lines());
  CarregaGradesCampos(0);
}

// The "[PADRAO_<table>]" sections, as the service scans them: header case matters.
void TfmConfiguraEC::LeDadosPadrao(const std::vector<std::string>& linhas) {
  // Current target list; null between sections that are not recognised.
  TListaDadosPadrao* lista = nullptr;
  for (const std::string& linha : linhas) {
    if (!linha.empty() && linha[0] == '[') {
      // Any header ends the previous section, so lines under an unrecognised section are skipped.
      lista = nullptr;
      if (linha.rfind("[PADRAO_", 0) == 0) {
        // "_PEDIDO" is tested first. "[PADRAO_PED_ITEN]" does not contain it and falls to the item
        // list.
        if (linha.find("_PEDIDO") != std::string::npos)
          lista = &FLstPedido;
        else if (linha.find("_PED_ITEN") != std::string::npos)
          lista = &FLstPedItem;
        else if (linha.find("_ENTIDADE") != std::string::npos)
          lista = &FLstEntidade;
      }
      continue;
    }
    // Every other line of a recognised section, blank ones included, goes to AdicionaDadoPadrao.
    if (lista) AdicionaDadoPadrao(*lista, linha);
  }
}

std::vector<rtl::IniFile::Change> TfmConfiguraEC::MudancasGravacao() const {
  // Lists every key the window controls with its current value. A nullopt value means the key is
  // removed from the file.
  std::vector<rtl::IniFile::Change> m;
  auto poe = [&m](const char* s, const char* k, const std::string& v) { m.push_back({s, k, v}); };
  auto tira = [&m](const char* s, const char* k) { m.push_back({s, k, std::nullopt}); };
  const int p = Plataforma();
  poe("OPCAO", "Opcao", std::to_string(p));
  poe("SITE", "Endereco", Texto(EdtEndereco));
  poe("SITE", "Usuario", Texto(EdtUsuario));
  // For kNuvemShop no password is written; its block below writes its own keys.
  if (p != kNuvemShop) poe("SITE", "Senha", Texto(EdtSenha));
  if (Em(p, {2, 8})) poe("SITE", "Porta", Texto(edtPorta));
  if (Em(p, {6, 9})) {
    poe("SITE", "CodAut", Texto(edtCodAut));
    poe("SITE", "Token", Texto(edtToken));
    poe("SITE", "TokenSeg", rtl::Trim(FTokenSegTray));
  }
  if (p == kNuvemShop) {
    poe("SITE", "UsuarioNuvem", Texto(edtUsuarioNuvem));
    poe("SITE", "CodAut", Texto(edtCodAut));
    poe("SITE", "Token", Texto(edtToken));
    poe("SITE", "Porta", Texto(edtPorta));
  }
  poe("SITE", "CertSSL", p == 7 && cbCertSSL->isChecked() ? "S" : "N");
  poe("SITE", "Data", rtl::DateToStr(edtDataInicial->Date()));
  poe("SITE", "Imagens", Texto(edtPastaProdutos));
  poe("SITE", "ImagensCores", Texto(edtPastaCores));
  // A non-numeric interval is saved as 1: "15" stays "15", "abc" becomes "1".
  poe("SITE", "Tempo", std::to_string(rtl::StrToIntDef(Texto(edtTempo), 1)));
  std::string status = rtl::Trim(edtStatusPed->currentText().toStdString());
  if (Em(p, {0, 7, 9, 12, 13, 14, 16, 19, 20, 21})) poe("SITE", "StatusPedido", status);
  if (Em(p, {10, 11, 15, 18})) {
    auto traco = status.find('-');
    // Keeps the text before " -": "10 - Pago" has the dash at 3, takes substr(0, 2) and saves
    // "10". With no dash, or a dash before position 2, an empty status is saved.
    poe("SITE", "StatusPedido",
        traco == std::string::npos || traco < 2 ? "" : rtl::Trim(status.substr(0, traco - 1)));
  }
  poe("SITE", "TipoCliente", Texto(edtTipoCliente));
  poe("IMPORTA", "PrecosSite", SN(cbPrecosSite));
  poe("IMPORTA", "DescontoSite", SN(cbDescontoSite));
  poe("IMPORTA", "AlteraClientes", SN(cbAlteraClientes));
  // Without a company list (no ERP) the company saved before stays.
  if (cbEmpresa->count() > 0) poe("IMPORTA", "Empresa", AntesDaBarra(cbEmpresa->currentText()));
  poe("IMPORTA", "VencBoleto", Texto(edtVencBoleto));
  poe("IMPORTA", "Plataforma", std::to_string(cbIdPlataforma->currentIndex()));
  // Every export flag is written, whether the file had the key or not; MudancasEditadas later
  // drops the ones not edited.
  for (int c = 0; c < exQuantidade; ++c) poe("EXPORTA", kChavesExporta[c], SN(cbExporta[c]));
  // Grids never loaded from the ERP leave the selections saved before.
  if (FGradeCarregada[0]) poe("EXPORTA", "Deposito", CodigosDepositos());
  if (FGradeCarregada[1]) poe("EXPORTA", "Tabela", CodigosTabelas());
  if (FGradeCarregada[2] && cbExporta[exProdutos]->isChecked())
    poe("EXPORTA", "Colecao", CodigosColecoes());
  if (FGradeCarregada[2] && cbExporta[exMateriais]->isChecked())
    poe("EXPORTA", "GrupoMaterial", CodigosColecoes());
  const std::pair<const char*, const QLineEdit*> atributos[] = {
      {"Cor", edtCor}, {"Tamanho", edtTamanho}, {"GrupoCliente", edtGrupoCliente}};
  for (const auto& [chave, edit] : atributos) {
    // An emptied attribute is removed from the file instead of saved blank.
    if (Texto(edit).empty())
      tira("ATRIBUTO", chave);
    else
      poe("ATRIBUTO", chave, Texto(edit));
  }
  poe("AGENDA", "Ativa", SN(cbReinicia));
  poe("AGENDA", "Hora", edtHoraReinicio->time().toString("HH:mm").toStdString());
  // The proxy is written only as a pair; if either field is blank both keys are removed.
  if (!Texto(edtProxyEndereco).empty() && !Texto(edtProxyPorta).empty()) {
    poe("PROXY", "Endereco", Texto(edtProxyEndereco));
    poe("PROXY", "Porta", Texto(edtProxyPorta));
  } else {
    tira("PROXY", "Endereco");
    tira("PROXY", "Porta");
  }
  GravaValoresPadrao(m, FLstPedido, "PEDIDO");
  GravaValoresPadrao(m, FLstPedItem, "PED_ITEN");
  GravaValoresPadrao(m, FLstEntidade, "ENTIDADE");
  return m;
}

// What the user edited since the file was read; never a key the file lacks set to the
// value the service assumes without it.
std::vector<rtl::IniFile::Change> TfmConfiguraEC::MudancasEditadas(const rtl::IniFile& ini) const {
  // Sections and keys compare case-insensitively, so "SITE" here matches the "Site" used when
  // loading.
  auto mesma = [](const rtl::IniFile::Change& a, const rtl::IniFile::Change& b) {
    return rtl::SameText(a.section, b.section) && rtl::SameText(a.key, b.key);
  };
  std::vector<rtl::IniFile::Change> editadas;
  for (const rtl::IniFile::Change& m : MudancasGravacao()) {
    const bool existe = ini.ValueExists(m.section, m.key);
    // A blank field takes its key out of the file: the service's default applies.
    if (!m.value) {
      if (existe) editadas.push_back(m);
      continue;
    }
    // The first loaded entry with the same section and key is the one compared.
    auto lida = std::find_if(FMudancasCarregadas.begin(), FMudancasCarregadas.end(),
                             [&](const rtl::IniFile::Change& c) { return mesma(c, m); });
    // A value equal to the one loaded is not an edit and is skipped.
    if (lida != FMudancasCarregadas.end() && lida->value == m.value) continue;
    // A key the file lacks is not added just to hold the value the service already assumes.
    if (!existe && *m.value == integracao::PadraoINIDe(m.section, m.key)) continue;
    editadas.push_back(m);
  }
  return editadas;
}

bool TfmConfiguraEC::Grava() {
  // Refuses while the load failed or has not run, so the file is never overwritten with the blank
  // window.
  if (!FCarregado) {
    Mensagem("As configurações não foram carregadas; o arquivo " +
             QString::fromStdString(FArquivoINI) + " não foi gravado.");
    return false;
  }
  rtl::IniFile ini(FArquivoINI);
  // A new file gets every key the window shows.
  const std::vector<rtl::IniFile::Change> mudancas =
      ini.Exists() ? MudancasEditadas(ini) : MudancasGravacao();
  // With no edits nothing is written, but the snapshot, schedule sync and "Arquivo gravado"
  // message still happen.
  if (!mudancas.empty() && !ini.WriteValues(mudancas)) {
    Mensagem(QString::fromStdString(ini.WriteError()));
    return false;
  }
  // New snapshot, so the next save writes only what changes after this one.
  FMudancasCarregadas = MudancasGravacao();
  SincronizaAgenda();
  Mensagem("Arquivo gravado");
  return true;
}
