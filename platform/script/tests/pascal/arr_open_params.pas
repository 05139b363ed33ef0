program ArrOpenParams;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var st: array[1..4] of Integer; dy: array of Integer; i: Integer;

function Sum(const a: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := Low(a) to High(a) do Result := Result + a[i];
end;

function Count(a: array of Integer): Integer;
begin
  Result := High(a) - Low(a) + 1;
end;

procedure Fill(var a: array of Integer; v: Integer);
var i: Integer;
begin
  for i := 0 to High(a) do a[i] := v;
end;

procedure Double2(var a: array of Integer);
var i: Integer;
begin
  for i := Low(a) to High(a) do a[i] := a[i] * 2;
end;

function Last(const a: array of Integer): Integer;
begin
  Result := a[High(a)];
end;
begin
  for i := 1 to 4 do st[i] := i;
  SetLength(dy, 3);
  dy[0] := 5; dy[1] := 6; dy[2] := 7;
  WriteLn(IntToStr(Sum(st)) + ' ' + IntToStr(Sum(dy)) + ' ' + IntToStr(Sum([1, 2, 3])) + ' ' + IntToStr(Sum([])));
  WriteLn(IntToStr(Count(st)) + ' ' + IntToStr(Count(dy)));
  Fill(st, 9);
  Fill(dy, 4);
  WriteLn(IntToStr(st[1]) + IntToStr(st[4]) + ' ' + IntToStr(dy[0]) + IntToStr(dy[2]));
  Double2(st);
  WriteLn(IntToStr(st[1]) + ' ' + IntToStr(st[4]));
  WriteLn(IntToStr(Last(dy)));
end.
