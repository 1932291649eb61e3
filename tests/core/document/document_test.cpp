// The experiment document on real files: its records and their limits,
// whole experiments saved and opened again (runs recorded from the
// simulated box included), failed saves, damaged documents.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <fstream>
#include <sstream>

#include "../acquisition/run_fixture.h"
#include "calc/calculations.h"
#include "records/doc_records.h"
#include "document/document.h"
#include "setup/sampling.h"
#include "shell/strings.h"
#include "shell/text_encoding.h"
#include "resource_ids.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// `doc` with every CR line end written as `end`, as another tool may leave it.
std::string WithLineEnds(const std::string& doc, const char* end) {
  std::string out;
  for (char c : doc) out += c == '\r' ? std::string(end) : std::string(1, c);
  return out;
}

class Documents : public RunWithBox {
 protected:
  void SetUp() override {
    RunWithBox::SetUp();
    ResetDocumentState();
    docs = dir / "docs";
    fs::create_directories(docs);
    gDocDirty = FALSE;
  }
  void TearDown() override {
    Calculations().clear();
    ResetDocumentState();
    RunWithBox::TearDown();
  }
  // The values of channel `ch`'s measurement in run `name`, rebuilt from its file.
  std::vector<DataValue> Replay(int ch, const char* name) {
    DataCache* c = LoadDataCache(kSourceChannel, &gChSetup[ch], gChSetup[ch].measurementName, name);
    return c ? Values(c) : std::vector<DataValue>{};
  }
  // Builds an experiment: sensors on four channels with changed settings,
  // conditions, a calculation, two runs from the box and stored data.
  void BuildExperiment() {
    boxsim::HeronConfig config;
    config.signals.analog[0] = {boxsim::Waveform::kSine, 2.0, 1.0, 0.0};
    config.signals.analog[1] = {boxsim::Waveform::kRamp, 0.5, 2.0, 0.3};
    Connect(config);
    ASSERT_TRUE(PlugSensor(4, 128, 2));  // voltage, A
    ASSERT_TRUE(PlugSensor(5, 136, 2));  // temperature, B, sensitivity 10
    ASSERT_TRUE(PlugSensor(0, 131, 2));  // photogate, digital 1
    ASSERT_TRUE(PlugSensor(6, 146, 2));  // barometer, C
    gChSetup[4].lowVolts = -5;
    gChSetup[4].lowValue = -50;
    gChSetup[4].highVolts = 5;
    gChSetup[4].highValue = 50;
    gChSetup[4].slope = 10;
    std::snprintf(gChSetup[4].units, kSetupText, "%s", "mV");
    gChSetup[0].params[0].value = 0.125;
    gUserSamplePeriod = 20000;
    gEndCondition = 3;  // stop after 25 samples
    gEndCondValue = 25;
    gStartCondition = 1;
    gStartCondChan = 5;
    gStartCondValue = 0.35;
    gStartCondSlope = 1;
    Calculations() = {CalcRec{"doble", "El doble de A", "V", "%A*2"}};
    auto* table = new TestDisplay;
    table->SetInput(0, &gChSetup[4], gChSetup[4].measurementName);
    for (int run = 0; run < 2; ++run) {
      StartExperiment(kRecord);
      ASSERT_TRUE(gSampling);
      Cycle(100, 20);
      ASSERT_FALSE(gSampling);
    }
    ASSERT_EQ(DataSetList().size(), 2u);
    delete table;
    char none[32] = "", set[255] = "Importado";
    DataCache* stored = new DataCache(kSourceStored, nullptr, none, set, 3);
    ASSERT_TRUE(stored && !stored->Exception());
    stored->SetLongName("Datos importados");
    stored->SetUnits("s");
    stored->BeginDataAccess();
    for (int k = 0; k < 3; ++k) stored->Write(0.5f * k, 1.25f * k);
    stored->EndDataAccess();
  }
  // The stored data of BuildExperiment is there as it was built.
  void ExpectStoredData() {
    DataCache* c = FindCache("Importado");
    ASSERT_TRUE(c);
    EXPECT_STREQ(c->LongName(), "Datos importados");
    std::vector<DataValue> v = Values(c);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].x, 1.0f);
    EXPECT_EQ(v[2].y, 2.5f);
  }
  fs::path docs;
};

TEST_F(Documents, RecordsAndTheirLimits) {
  fs::path p = docs / "records.TWX";
  int error = 0;
  {
    DocFile* f = DocFile::OpenForWriting(p.string(), error);
    ASSERT_TRUE(f);
    SetDocFile(f);
    WriteDocRecord(0x0123, 0.0000004);
    WriteDocRecord(0x0123, 1.2345678);
    WriteDocRecord(0x0A01, int16_t{-7});
    WriteDocRecord(0x0A02, int32_t{-100000});
    WriteDocRecord(0x0A03, uint32_t{4000000000u});
    WriteDocRecord(0x0A04, TRUE);
    WriteDocByteRecord(0x0A05, 0x3C);
    WriteDocRecord(0x0A06, std::string(200, 'n'));  // cut to the value limit
    WriteDocRecord(0x0A07);
    WriteDocLine(1.5, -2.25);
    WriteTextDocRecords("dos\rlineas", 10);
    const uint8_t block[] = {0x00, 0xAB, 0xFF};
    WriteRawDocRecords(block, 3, 0x0A08, 0x0A09);
    WriteDocRecord(kDocEnd);
    ASSERT_TRUE(f->Close());
    delete f;
  }
  std::string bytes = ReadFile(p);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);  // CR only
  EXPECT_NE(bytes.find("0123 0.000000\r0123 1.234568\r0A01 -7\r"), std::string::npos);
  EXPECT_NE(bytes.find("0A04 1\r0A05 3C\r"), std::string::npos);
  EXPECT_NE(bytes.find("0A06 " + std::string(121, 'n') + "\r0A07\r"), std::string::npos);
  EXPECT_NE(bytes.find("0A09 6\r0A08\r00ABFF"), std::string::npos);

  DocFile* f = DocFile::OpenForReading(p.string(), error);
  ASSERT_TRUE(f);
  SetDocFile(f);
  std::string text;
  EXPECT_EQ(ReadDocRecord(text), 0x0123);
  EXPECT_EQ(GetDocDouble(text), 0.0);
  ReadDocRecord(text);
  EXPECT_DOUBLE_EQ(GetDocDouble(text), 1.234568);
  ReadDocRecord(text);
  EXPECT_EQ(GetDocShort(text), -7);
  ReadDocRecord(text);
  EXPECT_EQ(GetDocLong(text), -100000);
  ReadDocRecord(text);
  EXPECT_EQ(GetDocUnsigned(text), 4000000000u);
  ReadDocRecord(text);
  EXPECT_EQ(GetDocBoolean(text), TRUE);
  ReadDocRecord(text);
  EXPECT_EQ(GetDocByteValue(text), 0x3C);
  EXPECT_EQ(ReadDocRecord(text), 0x0A06);
  EXPECT_EQ(text.size(), 121u);
  EXPECT_EQ(ReadDocRecord(text), 0x0A07);
  EXPECT_TRUE(text.empty());
  double a, b;
  ASSERT_EQ(ReadDocLine(&a, &b), 0);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.25);
  ASSERT_TRUE(ReadTextDocRecords(text, 10));
  EXPECT_EQ(text, "dos\rlineas");
  EXPECT_EQ(ReadDocRecord(text), 0x0A09);
  size_t digits = static_cast<size_t>(GetDocLong(text));
  EXPECT_EQ(ReadDocRecord(text), 0x0A08);
  uint8_t back[3];
  ASSERT_TRUE(ReadRawDocRecords(back, sizeof back, digits));
  EXPECT_EQ(back[1], 0xAB);
  EXPECT_EQ(ReadDocRecord(text), kDocEnd);
  delete f;

  // A line longer than a reader line: the rest of it is dropped, never read
  // as a record of its own.
  WriteFile(p, "0A01 " + std::string(125, 'x') + "0A02 trap\r0A03 ok\r");
  f = DocFile::OpenForReading(p.string(), error);
  SetDocFile(f);
  EXPECT_EQ(ReadDocRecord(text), 0x0A01);
  EXPECT_EQ(text.size(), 121u);
  EXPECT_EQ(ReadDocRecord(text), 0x0A03);
  EXPECT_EQ(text, "ok");
  delete f;

  // Tags in either case; a line that only starts like one is no record.
  const std::pair<const char*, uint16_t> lines[] = {
      {"0a0b x", 0x0A0B}, {"2001.5 3", kDocNoTag}, {"0.50 1.25", kDocNoTag}, {" 101 4", kDocNoTag},
      {"20g1 3", kDocNoTag}, {"0A07", 0x0A07}};
  for (auto [line, tag] : lines) {
    WriteFile(p, std::string(line) + "\r");
    f = DocFile::OpenForReading(p.string(), error);
    SetDocFile(f);
    EXPECT_EQ(ReadDocRecord(text), tag) << line;
    delete f;
  }
}

TEST_F(Documents, TheShortestDocumentAndUnknownGroups) {
  fs::path p = docs / "short.TWX";
  WriteFile(p, "0000\rFFFF\rFFFF\r");
  EXPECT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  EXPECT_STREQ(gDocName, "short.TWX");
  EXPECT_TRUE(alerts.shown.empty());
  // An unknown group is passed over; what follows it still counts.
  WriteFile(p, "0000\rFFFF\r3000\r3001 x\rFFFF\r1000\r1002 50000\r1003 4\rFFFF\rFFFF\r");
  EXPECT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  EXPECT_EQ(gUserSamplePeriod, 50000u);
  EXPECT_EQ(gRunNumber, 4);
}

TEST_F(Documents, AWholeExperimentComesBackAndSavesToTheSameBytes) {
  BuildExperiment();
  if (HasFatalFailure()) return;
  std::vector<ChSetupRec> channels(gChSetup.begin(), gChSetup.end());
  std::vector<std::vector<DataValue>> runs = {Replay(4, "Pasada #1"), Replay(4, "Pasada #2")};
  ASSERT_GE(runs[0].size(), 20u);
  uint32_t period = gUserSamplePeriod;
  int16_t lastRun = gRunNumber;
  fs::path p = docs / "experimento.TWX";
  gDocDirty = TRUE;
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  EXPECT_TRUE(gDocDirty);  // saved to a given path: the document is still the old one
  ASSERT_EQ(NewDocument(FALSE), 0);
  EXPECT_TRUE(DataSetList().empty());
  EXPECT_EQ(gChSetup[4].plugIconID, 0);

  ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_STREQ(gDocName, "experimento.TWX");
  EXPECT_FALSE(gDocDirty);
  for (int i = 0; i < kNumChannelRecords; ++i) {
    SCOPED_TRACE(i);
    const ChSetupRec &was = channels[i], &now = gChSetup[i];
    EXPECT_EQ(now.plugIconID, was.plugIconID);
    EXPECT_EQ(now.sensorID, was.sensorID);
    EXPECT_STREQ(now.measurementName, was.measurementName);
    EXPECT_STREQ(now.units, was.units);
    EXPECT_EQ(now.sensitivity, was.sensitivity);
    EXPECT_DOUBLE_EQ(now.lowVolts, was.lowVolts);
    EXPECT_DOUBLE_EQ(now.highValue, was.highValue);
    EXPECT_DOUBLE_EQ(now.slope, was.slope);
    EXPECT_DOUBLE_EQ(now.params[0].value, was.params[0].value);
    EXPECT_EQ(now.NumCalcs(), was.NumCalcs());
  }
  EXPECT_EQ(gUserSamplePeriod, period);
  EXPECT_EQ(gRunNumber, lastRun);
  EXPECT_EQ(gStartCondition, 1);
  EXPECT_EQ(gStartCondChan, 5);
  EXPECT_DOUBLE_EQ(gStartCondValue, 0.35);
  EXPECT_EQ(gEndCondition, 3);
  EXPECT_DOUBLE_EQ(gEndCondValue, 25);
  ASSERT_EQ(Calculations().size(), 1u);
  EXPECT_STREQ(Calculations()[0].longName, "El doble de A");
  ASSERT_EQ(DataSetList().size(), 2u);
  EXPECT_EQ(DataSetList()[1].name, "Pasada #2");
  EXPECT_EQ(DataSetList()[1].runNumber, 2);
  ExpectStoredData();
  for (int r = 0; r < 2; ++r) {
    std::vector<DataValue> again = Replay(4, r ? "Pasada #2" : "Pasada #1");
    ASSERT_EQ(again.size(), runs[r].size()) << r;
    for (size_t k = 0; k < again.size(); ++k) {
      ASSERT_EQ(again[k].x, runs[r][k].x) << r << " " << k;
      ASSERT_EQ(again[k].y, runs[r][k].y) << r << " " << k;
    }
  }
  std::string first = ReadFile(p);
  ASSERT_EQ(SaveDocument(FALSE, nullptr), 0);  // under its own name
  EXPECT_EQ(ReadFile(p), first);
  // Channel C keeps no sensitivity; channel A does.
  auto channelGroup = [&first](int index) {
    size_t at = first.find("0100\r0101 " + std::to_string(index) + "\r");
    return at == std::string::npos ? std::string() : first.substr(at, first.find("FFFF\r", at) - at);
  };
  EXPECT_NE(channelGroup(6).find("0141 "), std::string::npos);
  EXPECT_EQ(channelGroup(6).find("\r0142 "), std::string::npos);
  EXPECT_NE(channelGroup(4).find("\r0142 1\r"), std::string::npos);
  EXPECT_NE(first.find("2000\r2000 Importado\r2001 3\r"), std::string::npos);
  EXPECT_FALSE(fs::exists(docs / "TWTemp.TWX"));
}

// A document passed through another tool that changed its line ends opens
// as it was, and the next save writes CR again.
TEST_F(Documents, LineEndsOfLfOrCrLfReadAsCr) {
  BuildExperiment();
  if (HasFatalFailure()) return;
  std::vector<DataValue> run = Replay(4, "Pasada #2");
  fs::path p = docs / "convertido.TWX";
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  const std::string original = ReadFile(p);
  ASSERT_EQ(original.find('\n'), std::string::npos);
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[1] ? "CR LF" : "LF");
    WriteFile(p, WithLineEnds(original, end));
    ASSERT_EQ(NewDocument(FALSE), 0);
    alerts.shown.clear();
    ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(gChSetup[5].sensorID, 136);
    EXPECT_STREQ(gChSetup[4].units, "mV");
    EXPECT_EQ(gUserSamplePeriod, 20000u);
    ASSERT_EQ(Calculations().size(), 1u);
    EXPECT_STREQ(Calculations()[0].expression, "%A*2");
    ExpectStoredData();
    ASSERT_EQ(DataSetList().size(), 2u);
    std::vector<DataValue> again = Replay(4, "Pasada #2");
    ASSERT_EQ(again.size(), run.size());
    for (size_t k = 0; k < run.size(); ++k) ASSERT_EQ(again[k].y, run[k].y) << k;
    ASSERT_EQ(SaveDocument(FALSE, nullptr), 0);
    EXPECT_EQ(ReadFile(p), original);
  }
  // A text block's line breaks count one byte each, in any of the forms.
  for (const char* bytes : {"0A01 x\r\nuno\r\ndos\r\n0A02\r\n", "0A01 x\nuno\ndos\n0A02\n", "0A01 x\runo\rdos\r0A02\r"}) {
    SCOPED_TRACE(bytes);
    WriteFile(p, bytes);
    int error = 0;
    DocFile* f = DocFile::OpenForReading(p.string(), error);
    ASSERT_TRUE(f);
    SetDocFile(f);
    std::string text;
    EXPECT_EQ(ReadDocRecord(text), 0x0A01);
    EXPECT_EQ(text, "x");
    ASSERT_TRUE(ReadTextDocRecords(text, 7));
    EXPECT_EQ(text, "uno\rdos");
    EXPECT_EQ(ReadDocRecord(text), 0x0A02);
    EXPECT_TRUE(text.empty());
    delete f;
  }
  // An empty line stays a line of its own in every form.
  for (const char* end : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
    WriteFile(p, std::string("0A01 x") + end + end + "0A02" + end + "0A03" + end);
    int error = 0;
    DocFile* f = DocFile::OpenForReading(p.string(), error);
    ASSERT_TRUE(f);
    SetDocFile(f);
    std::string text;
    EXPECT_EQ(ReadDocRecord(text), 0x0A01);
    EXPECT_EQ(ReadDocRecord(text), kDocEnd);  // a line shorter than a tag
    EXPECT_EQ(ReadDocRecord(text), 0x0A02);
    EXPECT_EQ(ReadDocRecord(text), 0x0A03);
    delete f;
  }
}

// Groups this program does not read yet (the notes with their text and
// picture blocks, the calculator window, a graph, a display kind and a
// group of some later version) and the calculator's records as a document
// holds them: opened and saved again, the file is the same, byte for byte,
// in each line-end form it may come in.
TEST_F(Documents, GroupsNotReadComeBackInTheirPlaces) {
  Connect(boxsim::HeronConfig{});
  ASSERT_TRUE(PlugSensor(4, 128, 2));
  ASSERT_TRUE(PlugSensor(5, 136, 2));
  fs::path p = docs / "grupos.TWX";
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  std::string doc = ReadFile(p);
  auto insertBefore = [&doc](const std::string& at, const std::string& group) {
    size_t pos = doc.find(at);
    ASSERT_NE(pos, std::string::npos) << at;
    doc.insert(pos, group);
  };
  const std::string later = "3000\r3001 de una versi\xF3n futura\rFFFF\r";
  // The text holds a line "FFFF" and one longer than a record line; the
  // picture's digits run straight into the group's end.
  const std::string notes = "0200 820\r0201 10\r0202 20\r0203 300\r0204 200\r0205 1\r0501 160\r0502\r"
                            "Notas\rFFFF\r" + std::string(140, 'n') + "\rfin\r" + std::string(4, ' ') +
                            "\r0503 2\r0504 40\r0505 30\r0506 8\r0507 400\r0508 300\r0509 12\r050A\r"
                            "0100090000DAFFFF\r";
  const std::string graph = "0900 570\r0901 Gr\xE1" "fico\r0902 5\r0903 5\r0904 400\r0905 300\r0906 1\r"
                            "0911 0\r0912 4\r0916 a\r09FF\r0F01 2\r0F02 1.500000\r1.000000 2.000000\rFFFF\r";
  const std::string calculator = "0200 900\r0201 50\r0202 60\r0205 1\r0206 0\r0208 0\rFFFF\r";
  const std::string meter = "0900 510\r0901 Medidor\r09FF\r0B01 3\rFFFF\r";
  const std::string future = "0900 600\r0901 Otra clase\r09FF\rFFFF\r";
  // The calculator's records: a postfix this program would write another
  // way, a short name longer than its field, a record of a later version.
  const std::string calcs = "0601 El doble\r0602 doble\r0603 V\r0604 %A*2\r0605 postfijo de otro\r"
                            "0612 futuro\r06FF\r0601 Larga\r0602 nombremuylargo1234567\r0603 unidadesmuylargas\r"
                            "0604 %B\r0605 %B\r06FF\r0611 1\r0610 El doble\r1001 viejo\r";
  size_t experiment = doc.find("1000\r");
  ASSERT_NE(experiment, std::string::npos);
  size_t calcAt = doc.find("0611 0\r", experiment);
  ASSERT_NE(calcAt, std::string::npos);
  doc.replace(calcAt, 7, calcs);
  insertBefore("1000\r", later);
  insertBefore("0200 850\r", notes);
  doc.insert(doc.size() - 5, graph + calculator + meter + future);  // before the final FFFF
  WriteFile(p, doc);

  for (const char* end : {"\r", "\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR");
    WriteFile(p, WithLineEnds(doc, end));
    ASSERT_EQ(NewDocument(FALSE), 0);
    alerts.shown.clear();
    ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(gChSetup[5].sensorID, 136);  // what follows the kept groups is read
    ASSERT_EQ(Calculations().size(), 2u);
    EXPECT_STREQ(Calculations()[0].expression, "%A*2");
    EXPECT_EQ(gCalculatorRpnMode, TRUE);
    ASSERT_EQ(SaveDocument(FALSE, nullptr), 0);
    EXPECT_EQ(ReadFile(p), doc);
  }

  // A damaged document that fails to open leaves the kept groups as well.
  fs::path bad = docs / "roto.TWX";
  WriteFile(bad, "0000\rFFFF\r0200 820\r0501 9000\r0502\rcorto\r");
  EXPECT_EQ(OpenDocument(FALSE, bad.c_str()), 1);
  ASSERT_EQ(SaveDocument(FALSE, nullptr), 0);
  EXPECT_EQ(ReadFile(p), doc);

  // Calculations changed: their records are the program's own again, and
  // every group stays.
  Calculations().pop_back();
  ASSERT_EQ(SaveDocument(FALSE, nullptr), 0);
  std::string saved = ReadFile(p);
  EXPECT_EQ(saved.find("postfijo de otro"), std::string::npos);
  EXPECT_NE(saved.find("0604 %A*2\r0605 "), std::string::npos);
  for (const std::string* g : {&later, &notes, &graph, &calculator, &meter, &future})
    EXPECT_NE(saved.find(*g), std::string::npos) << g->substr(0, 8);
  EXPECT_NE(saved.find("0200 777"), std::string::npos);
  EXPECT_LT(saved.find("0200 777"), saved.find(notes));
  EXPECT_LT(saved.find(notes), saved.find("0200 850"));
  // A new experiment has none of them.
  ASSERT_EQ(NewDocument(FALSE), 0);
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  saved = ReadFile(p);
  EXPECT_EQ(saved.find("0200 820"), std::string::npos);
  EXPECT_EQ(saved.find("3000"), std::string::npos);
  EXPECT_EQ(saved.find("1001"), std::string::npos);
}

TEST_F(Documents, AccentsAreWindows1252InTheFileAndLongValuesStayInTheirLines) {
  Connect(boxsim::HeronConfig{});
  ASSERT_TRUE(PlugSensor(4, 146, 2));  // the barometer measures "Presión"
  gKeyboardSampling = TRUE;
  std::snprintf(gKeyboardName, sizeof gKeyboardName, "%s", std::string(255, 'k').c_str());
  Calculations() = {CalcRec{"c", "", "u", "%A+1"}};
  std::snprintf(Calculations()[0].longName, kCalcLongName, "%s", std::string(127, 'L').c_str());
  EXPECT_STREQ(gDocName, "sntítulo.TWX");
  fs::path p = docs / "experimentación.TWX";
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  std::string bytes = ReadFile(p);
  EXPECT_NE(bytes.find("0148 Presi\xF3n\r"), std::string::npos);  // ó in Windows-1252
  EXPECT_EQ(bytes.find("Presi\xC3\xB3n"), std::string::npos);

  ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  EXPECT_STREQ(gDocName, "experimentación.TWX");
  EXPECT_EQ(Cp1252ToUtf8(gChSetup[4].measurementName), "Presión");
  EXPECT_EQ(std::string(gKeyboardName), std::string(121, 'k'));
  // Every record after the long ones arrived whole.
  ASSERT_EQ(Calculations().size(), 1u);
  EXPECT_EQ(std::string(Calculations()[0].longName), std::string(121, 'L'));
  EXPECT_STREQ(Calculations()[0].units, "u");
  EXPECT_STREQ(Calculations()[0].expression, "%A+1");
  EXPECT_TRUE(gKeyboardSampling);
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(Documents, AFailedSaveLeavesThePreviousFileWhole) {
  Connect(boxsim::HeronConfig{});
  ASSERT_TRUE(PlugSensor(4, 128, 2));
  fs::path p = docs / "guardado.TWX";
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  std::string before = ReadFile(p);

  // A full disk: the file may not grow past a few bytes.
  ASSERT_TRUE(PlugSensor(5, 136, 2));
  Calculations() = {CalcRec{"c", "", "", "%A"}};
  std::snprintf(Calculations()[0].longName, kCalcLongName, "%s", std::string(100, 'x').c_str());
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = {200, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  int16_t r = SaveDocument(FALSE, p.c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r, 1);
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.back().templateId, 206);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgWriteDocumentFailed));
  EXPECT_EQ(alerts.shown.back().params[1], LoadResourceString(kMsgWriteCountMismatch));
  EXPECT_EQ(ReadFile(p), before);
  EXPECT_FALSE(fs::exists(docs / "TWTemp.TWX"));

  // A read-only directory (root may write anyway, so only for users).
  if (geteuid() != 0) {
    fs::permissions(docs, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(SaveDocument(FALSE, p.c_str()), 1);
    fs::permissions(docs, fs::perms::owner_all);
    EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgCreateDocumentFailed));
    EXPECT_EQ(ReadFile(p), before);
  }
  // A temporary file that cannot be made.
  fs::create_directories(docs / "TWTemp.TWX");
  EXPECT_EQ(SaveDocument(FALSE, p.c_str()), 1);
  EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgCreateDocumentFailed));
  EXPECT_EQ(ReadFile(p), before);
}

TEST_F(Documents, ADamagedDocumentLeavesTheExperimentAsItWas) {
  BuildExperiment();
  if (HasFatalFailure()) return;
  fs::path p = docs / "bueno.TWX";
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  std::string good = ReadFile(p);
  std::vector<DataValue> run = Replay(4, "Pasada #2");
  gDocDirty = TRUE;

  // Cut short in the middle of a run; a stored value line that is no pair
  // of numbers (what follows it must not be read as records).
  size_t stored = good.find("2001 3\r");
  ASSERT_NE(stored, std::string::npos);
  size_t value = stored + 7;
  const std::pair<const char*, std::string> damaged[] = {
      {"roto.TWX", good.substr(0, good.find("0810") + 300)},
      {"valor.TWX", good.substr(0, value) + "0.000000 x" + good.substr(good.find('\r', value))},
      // A notes text longer than the rest of the file.
      {"notas.TWX", good.substr(0, good.size() - 5) + "0200 820\r0501 5000\r0502\rcorto\rFFFF\rFFFF\r"}};
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    alerts.shown.clear();
    fs::path bad = docs / name;
    WriteFile(bad, bytes);
    EXPECT_EQ(OpenDocument(FALSE, bad.c_str()), 1);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().params[0], LoadResourceString(kMsgReadDocumentFailed));
    EXPECT_STRNE(gDocName, name);
    EXPECT_TRUE(gDocDirty);
    ASSERT_EQ(DataSetList().size(), 2u);
    EXPECT_EQ(gChSetup[5].sensorID, 136);
    EXPECT_EQ(Calculations().size(), 1u);
    ExpectStoredData();
    std::vector<DataValue> again = Replay(4, "Pasada #2");
    ASSERT_EQ(again.size(), run.size());
    for (size_t k = 0; k < run.size(); ++k) ASSERT_EQ(again[k].y, run[k].y);
  }

  // A file that is not there: the experiment is not even taken apart.
  alerts.shown.clear();
  int cleared = 0;
  gDocumentHost.resetWindows = [&] { ++cleared; };
  EXPECT_NE(OpenDocument(FALSE, (docs / "nadie.TWX").c_str()), 0);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].params[0], LoadResourceString(kMsgOpenDocumentFailed));
  EXPECT_EQ(cleared, 0);
  EXPECT_TRUE(gDocDirty);
  EXPECT_EQ(DataSetList().size(), 2u);
  gDocumentHost.resetWindows = nullptr;

  // Hostile values: a channel that does not exist, a sensor nobody knows,
  // a run named like a path (stored whole), a run larger than memory
  // allows. None may hurt.
  alerts.shown.clear();
  std::vector<std::string> added;
  gRunUi.runAdded = [&](size_t i) { added.push_back(DataSetList()[i].name); };
  fs::path odd = docs / "raro.TWX";
  WriteFile(odd, "0100\r0101 99\r0141 x\rFFFF\r0100\r0101 5\r0141 Sensor de Nadie\rFFFF\r"
                 "0800\r0801 ../../fuera\r0804 1\r0802 11\r0808 1F\r0810\r1F0102030405060708090A\rFFFF\r"
                 "0800\r0801 ../../fuera\r0804 1\r0802 999999999\r0810\r10FFFF\rFFFF\rFFFF\r");
  EXPECT_EQ(OpenDocument(FALSE, odd.c_str()), 1);
  ASSERT_GE(alerts.shown.size(), 2u);
  EXPECT_EQ(alerts.shown[0].templateId, 305);
  EXPECT_EQ(alerts.shown[0].params[0], "Sensor de Nadie");
  EXPECT_EQ(alerts.shown[1].templateId, 203);
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added[0], "../../fuera");  // stored before the open failed
  EXPECT_EQ(DataSetList().size(), 2u);  // as it was
  EXPECT_FALSE(fs::exists(dir / ".." / "fuera"));
  EXPECT_FALSE(fs::exists(dir / ".." / ".." / "fuera"));
}

// The experiment kept aside during an open goes into the private file made
// for it, never through a name that anyone could have put a link on.
TEST_F(Documents, TheExperimentKeptAsideDuringAnOpenIsPrivate) {
  Connect(boxsim::HeronConfig{});
  ASSERT_TRUE(PlugSensor(4, 128, 2));
  fs::path p = docs / "abrir.TWX";
  ASSERT_EQ(SaveDocument(FALSE, p.c_str()), 0);
  fs::path victim = docs / "victima";
  fs::create_symlink(victim, dir / Cp1252ToUtf8(LoadResourceString(kMsgTemporaryDocument)));  // "TWTemp.TWX"
  std::vector<std::pair<fs::perms, uintmax_t>> aside;
  gDocumentHost.resetWindows = [&] {
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("TWB", 0) == 0 && !e.is_symlink())
        aside.push_back({e.status().permissions() & fs::perms::all, e.file_size()});
  };
  ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].first, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_GT(aside[0].second, 0u);
  EXPECT_FALSE(fs::exists(victim));
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind("TWB", 0), 0u) << e.path();  // removed after
}

// A place whose directory does not fit the document's path is not cut to
// another place: the document stays untitled, and the next save asks.
TEST_F(Documents, APathTooLongToKeepLeavesTheDocumentUntitled) {
  fs::path deep = docs / std::string(200, 'a') / std::string(100, 'b');
  fs::create_directories(deep);
  fs::path p = deep / "largo.TWX";
  int asked = 0;
  gDocumentHost.chooseFile = [&](bool) { return ++asked, p.string(); };
  ASSERT_EQ(SaveDocument(TRUE, nullptr), 0);
  EXPECT_TRUE(fs::exists(p));
  EXPECT_TRUE(DocumentIsUntitled());
  EXPECT_FALSE(gCanRevert);
  EXPECT_EQ(SaveDocument(FALSE, nullptr), 0);
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  EXPECT_TRUE(DocumentIsUntitled());
  EXPECT_FALSE(gCanRevert);
  EXPECT_FALSE(gDocDirty);
}

TEST_F(Documents, AFailedOpenThatCannotKeepTheOldExperimentLeavesItUntitled) {
  Connect(boxsim::HeronConfig{});
  ASSERT_TRUE(PlugSensor(4, 128, 2));
  fs::path good = docs / "bueno.TWX";
  ASSERT_EQ(SaveDocument(FALSE, good.c_str()), 0);
  ASSERT_EQ(OpenDocument(FALSE, good.c_str()), 0);
  ASSERT_STREQ(gDocName, "bueno.TWX");
  ASSERT_FALSE(gDocDirty);
  std::string before = ReadFile(good);

  // No room to keep the experiment aside, and a document cut short.
  fs::path cut = docs / "roto.TWX";
  WriteFile(cut, "0000\rFFFF\r0100\r0101 4\r0102 148\r0141 Voltage Sensor\rFFFF\r0100\r0101 5\r");
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = {100, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  int16_t r = OpenDocument(FALSE, cut.c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(std::string(gDocName), Cp1252ToUtf8(LoadResourceString(kMsgUntitledDocument)));
  EXPECT_TRUE(gDocDirty);
  EXPECT_FALSE(gCanRevert);
  EXPECT_EQ(ReadFile(good), before);
}

TEST_F(Documents, TheBoxItIsOpenedWithIsRespected) {
  Connect(boxsim::HeronConfig{});
  fs::path p = docs / "caja.TWX";
  // Sensitivity code 3 is 100; a sample period faster than the box's.
  WriteFile(p, "0100\r0101 5\r0102 148\r0141 Temperature Sensor\r0142 3\rFFFF\r"
               "1000\r1002 10\rFFFF\rFFFF\r");
  EXPECT_EQ(OpenDocument(FALSE, p.c_str()), 0);
  EXPECT_EQ(gChSetup[5].sensorID, 136);
  int16_t most = gSignalInterface->MaxGain(5);
  EXPECT_EQ(gChSetup[5].sensitivity, std::min<int16_t>(100, most));
  EXPECT_EQ(gUserSamplePeriod, gSignalInterface->MinSamplePeriod(1));
  bool sawPeriod = false;
  for (auto& a : alerts.shown) sawPeriod |= a.params[0] == LoadResourceString(kMsgRateTooFast);
  EXPECT_TRUE(sawPeriod);
}

// What the reader makes of records from older, newer and foreign writers.
TEST_F(Documents, OlderNewerAndForeignRecords) {
  Connect(boxsim::HeronConfig{});
  auto keyboardCaches = [] {
    std::vector<DataCache*> out;
    for (DataCache* c = FirstDataCache(); c; c = c->Next())
      if (c->Type() == kSourceKeyboard) out.push_back(c);
    return out;
  };
  const struct Case {
    const char* name;
    std::string doc;
    std::vector<int16_t> alerts;  // of group 214, in order
    std::function<void()> check;
  } cases[] = {
      {"older version", "0000\r0001 1.9.0\rFFFF\rFFFF\r", {21404}, nullptr},
      {"newer version", "0000\r0001 3.0.1b2\rFFFF\rFFFF\r", {21405}, nullptr},
      {"same major version", "0000\r0001 2.0.0d1\rFFFF\rFFFF\r", {}, nullptr},
      {"another script", "0000\r0001 2.3.4\r0002 1\rFFFF\rFFFF\r", {21406}, nullptr},
      {"blanks in a measurement name",
       "0100\r0101 4\r0102 148\r0141 Voltage Sensor\r0148  Mi Voltaje  x\rFFFF\rFFFF\r", {},
       [] { EXPECT_STREQ(gChSetup[4].measurementName, "MiVoltajex"); }},
      {"older keyboard count",
       "0700\r0701 Fuerza\r0702 N\r0703 2\r0704 5\r0.500000 1.000000\r1.000000 2.000000\r"
       "0705 B\r0704 1\r3.000000 4.000000\rFFFF\rFFFF\r",
       {},
       [&] {
         EXPECT_STREQ(gKeyboardName, "Fuerza");
         std::vector<DataCache*> caches = keyboardCaches();
         ASSERT_EQ(caches.size(), 2u);
         EXPECT_STREQ(caches[0]->DataSetName(), "");
         EXPECT_EQ(caches[0]->NumValues(), 2);
         EXPECT_STREQ(caches[1]->DataSetName(), "B");
         ASSERT_EQ(caches[1]->NumValues(), 1);
         EXPECT_EQ(Values(caches[1])[0].y, 4.0f);
       }},
  };
  fs::path p = docs / "ajeno.TWX";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(p, c.doc);
    alerts.shown.clear();
    ASSERT_EQ(OpenDocument(FALSE, p.c_str()), 0);
    std::vector<std::string> want, got;
    for (int16_t id : c.alerts) want.push_back(GetIndString(214, id));
    for (const auto& a : alerts.shown) got.push_back(std::to_string(a.templateId) + " " + a.params[0]);
    for (std::string& w : want) w = "214 " + w;
    EXPECT_EQ(got, want);
    if (c.check) c.check();
  }
}

TEST_F(Documents, UnsavedChangesAreSavedDroppedOrKeptAsTheUserSays) {
  struct Case {
    int answer;         // 1 save, 3 drop, 2 cancel
    bool chooserSaves;  // the save dialog gives a path, or is cancelled
    bool goesOn;
  };
  const Case cases[] = {{1, true, true}, {1, false, false}, {3, false, true}, {2, false, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    fs::path target = docs / ("guardado" + std::to_string(n++) + ".TWX");
    for (bool opening : {false, true}) {
      fs::remove(target);
      ResetDocumentState();
      gDocDirty = TRUE;
      int opened = 0;
      gDocumentHost.chooseFile = [&](bool forSaving) -> std::string {
        if (!forSaving) return ++opened, std::string();
        return c.chooserSaves ? target.string() : std::string();
      };
      alerts.shown.clear();
      alerts.answers = {c.answer};
      if (opening) {
        OpenDocument(TRUE, nullptr);
        EXPECT_EQ(opened, c.goesOn ? 1 : 0);
      } else {
        EXPECT_EQ(NewDocument(TRUE), c.goesOn ? 0 : 2);
        EXPECT_EQ(gDocDirty, c.goesOn ? FALSE : TRUE);
      }
      ASSERT_FALSE(alerts.shown.empty());
      EXPECT_EQ(alerts.shown[0].templateId, 301);
      EXPECT_EQ(fs::exists(target), c.answer == 1 && c.chooserSaves);
    }
  }
}

}  // namespace
