program ArrDynamicNil;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var a, b: array of Integer; g: array of array of String;

function Count(const x: array of Integer): Integer;
begin
  Result := Length(x);
end;

begin
  WriteLn(BoolToStr(a = nil, True) + ' ' + BoolToStr(a <> nil, True));
  SetLength(a, 3);
  a[2] := 7;
  b := a;
  WriteLn(BoolToStr(a <> nil, True) + ' ' + IntToStr(Length(a)));
  a := nil;
  WriteLn(BoolToStr(a = nil, True) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(High(a)) + ' ' + IntToStr(b[2]));
  WriteLn(IntToStr(Count(a)) + ' ' + IntToStr(Count(b)));
  SetLength(g, 2, 2);
  g[1] := nil;
  WriteLn(IntToStr(Length(g[0])) + ' ' + IntToStr(Length(g[1])) + ' ' + BoolToStr(g[1] = nil, True));
  SetLength(a, 0);
  if a = nil then
    WriteLn('empty is nil');
  if Assigned(b) and not Assigned(a) then
    WriteLn('assigned');
end.
