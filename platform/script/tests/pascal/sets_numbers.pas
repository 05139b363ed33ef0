program SetsNumbers;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
type TNums = set of 0..15;
var a, b: TNums;

function Show(s: TNums): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to 15 do
    if i in s then Result := Result + IntToStr(i) + ',';
end;
begin
  a := [1, 3, 5..7];
  b := [3, 4, 5];
  WriteLn(Show(a) + '|' + Show(b) + '|' + Show(a + b) + '|' + Show(a * b) + '|' + Show(a - b));
  WriteLn(BoolToStr(4 in a, True) + ' ' + BoolToStr(6 in a, True) + ' ' + BoolToStr([] = a - a, True));
end.
