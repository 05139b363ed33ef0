// Writes the seed corpus of the script harness: the differential programs and
// a few scripts of the kinds users write.
#include <QDir>
#include <QFile>

#include <cstdio>

// Copies each .pas file of the second folder into the first as "seed-" plus its own name, then
// writes the built-in scripts beside them. The corpus folder must already exist, as nothing here
// creates it.
int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <folder of .pas programs>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir programs(QString::fromLocal8Bit(argv[2]));
    int n = 0;
    // QFile::copy never overwrites, so a seed left by an earlier run stays as it was even when its
    // program has changed.
    for (const QString &name : programs.entryList({QStringLiteral("*.pas")}, QDir::Files))
        QFile::copy(programs.filePath(name), out.filePath(QStringLiteral("seed-%1").arg(name)));
    const char *const scripts[] = {
        "var l: TStringList; i: Integer; begin l := TStringList.Create; try for i := 1 to 10 do l.Add(IntToStr(i)); "
        "l.Sorted := True; ShowMessage(l.CommaText); finally l.Free; end; end.",
        "var v: Variant; begin v := Null; v := v + 1; if VarIsNull(v) then v := 'x' + Format('%d %s', [1, 'a']); end.",
        "function F(var x: Integer): Integer; begin Inc(x); Result := x * 2; end; var a: array of Integer; "
        "begin SetLength(a, 3); a[1] := F(a[0]); case a[1] of 0..1: ; 2: Abort; else raise Exception.Create('x'); end; end.",
        "begin try StrToInt('x'); except on E: EConvertError do ShowMessage(E.Message); end; "
        "ShowMessage(FormatDateTime('dd.mm.yyyy', Now)); end.",
    };
    for (const char *s : scripts) {
        // Numbers start at 1: the first script becomes seed-script-1.pas. Unlike the copies above,
        // opening for writing empties an existing file first.
        QFile f(out.filePath(QStringLiteral("seed-script-%1.pas").arg(++n)));
        if (f.open(QIODevice::WriteOnly))
            f.write(s);
    }
    return 0;
}
