program FileNames;
{ The file-name routines and SizeOf: texts taken apart, no file touched. }
{$mode delphi}
uses SysUtils;
type
  TPunch = (pkIn, pkOut, pkBreak);
  TSmall = set of 0..7;
  TWide = set of Byte;
  TSub = 0..200;
  TSigned = -1..200;
  TRow = array[1..10] of Double;
  TKinds = array[TPunch] of Integer;
var
  paths: array[0..7] of String;
  i: Integer;
  row: TRow;
  s: String;
  o: TObject;
  v: Variant;
  d: array of Integer;
begin
  paths[0] := '/home/mzdy/export/dochazka.csv';
  paths[1] := 'C:\Data\Kvorix\report.tar.gz';
  paths[2] := 'plain';
  paths[3] := '/var/log/';
  paths[4] := '.profile';
  paths[5] := 'name.';
  paths[6] := '/home/u.x/readme';
  paths[7] := '';
  for i := 0 to 7 do
    WriteLn('[' + ExtractFileName(paths[i]) + '] [' + ExtractFilePath(paths[i]) + '] [' + ExtractFileExt(paths[i]) +
      '] [' + ChangeFileExt(paths[i], '.bak') + '] [' + ChangeFileExt(paths[i], '') + ']');
  WriteLn(IncludeTrailingPathDelimiter('/home/mzdy') + ' ' + IncludeTrailingPathDelimiter('/home/mzdy/') + ' ' +
    IncludeTrailingPathDelimiter('') + ' ' + IncludeTrailingPathDelimiter('C:\Data\'));
  WriteLn(ExtractFilePath(paths[0]) + ChangeFileExt(ExtractFileName(paths[1]), '.pdf'));
  WriteLn(IntToStr(SizeOf(Integer)) + ' ' + IntToStr(SizeOf(Int64)) + ' ' + IntToStr(SizeOf(Byte)) + ' ' +
    IntToStr(SizeOf(Word)) + ' ' + IntToStr(SizeOf(Cardinal)) + ' ' + IntToStr(SizeOf(SmallInt)) + ' ' +
    IntToStr(SizeOf(ShortInt)) + ' ' + IntToStr(SizeOf(Boolean)) + ' ' + IntToStr(SizeOf(Double)) + ' ' +
    IntToStr(SizeOf(Single)) + ' ' + IntToStr(SizeOf(Currency)) + ' ' + IntToStr(SizeOf(TDateTime)));
  WriteLn(IntToStr(SizeOf(String)) + ' ' + IntToStr(SizeOf(Variant)) + ' ' + IntToStr(SizeOf(TPunch)) + ' ' +
    IntToStr(SizeOf(TSmall)) + ' ' + IntToStr(SizeOf(TWide)) + ' ' + IntToStr(SizeOf(TSub)) + ' ' +
    IntToStr(SizeOf(TSigned)) + ' ' + IntToStr(SizeOf(TRow)) + ' ' + IntToStr(SizeOf(TKinds)));
  s := 'a long text that is no longer than a pointer';
  WriteLn(IntToStr(SizeOf(row)) + ' ' + IntToStr(SizeOf(s)) + ' ' + IntToStr(SizeOf(o)) + ' ' + IntToStr(SizeOf(v)) +
    ' ' + IntToStr(SizeOf(d)) + ' ' + IntToStr(SizeOf(i)));
end.
