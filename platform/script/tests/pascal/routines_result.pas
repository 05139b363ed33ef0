program RoutinesResult;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
function F1: Integer;
begin
  F1 := 7;
end;

function F2: String;
begin
  Result := 'a';
  Result := Result + 'b';
end;

function F3(x: Double): Double;
begin
  Result := x * x;
  Result := Result + 0.5;
end;

function Accumulate(n: Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to n do Result := Result + i;
end;
begin
  WriteLn(IntToStr(F1) + ' ' + F2 + ' ' + FloatToStr(F3(2)));
  WriteLn(IntToStr(Accumulate(5)));
end.
